#include "common/Services.h"

const char* HapticKindName(HapticKind k) {
    switch (k) {
        case HapticKind::Success: return "success";
        case HapticKind::Warning: return "warning";
        case HapticKind::Failure: return "failure";
        case HapticKind::LightImpact: return "light impact";
        case HapticKind::HeavyImpact: return "heavy impact";
    }
    return "unknown";
}
