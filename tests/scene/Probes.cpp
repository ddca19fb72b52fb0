/*
 * Supplies the field tables through which scene files set members of the test behaviours and of
 * the ProbeKey record. Each entry pairs the name written in the JSON with a pointer to the member,
 * so a member without an entry, such as Probe::hidden, is reported as an unknown field.
 */
#include "Probes.h"

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid.
const RecordInfo& ProbeKey::Info() {
    static const RecordInfo info =
        MakeRecord<ProbeKey>("ProbeKey", {Field("Height", &ProbeKey::Height), Field("Pos", &ProbeKey::Pos),
                                          Field("Rot", &ProbeKey::Rot), Field("Marker", &ProbeKey::Marker)});
    return info;
}

REGISTER_BEHAVIOUR(Probe, Field("Flag", &Probe::Flag), Field("Count", &Probe::Count),
                   Field("Speed", &Probe::Speed), Field("Offset", &Probe::Offset),
                   Field("Turn", &Probe::Turn), Field("Tint", &Probe::Tint), Field("Curve", &Probe::Curve),
                   Field("Label", &Probe::Label), Field("Target", &Probe::Target),
                   Field("Text", &Probe::Text), Field("Targets", &Probe::Targets),
                   Field("Peers", &Probe::Peers), Field("Keys", &Probe::Keys));

REGISTER_BEHAVIOUR(Guarded, Field("Limit", &Guarded::Limit));
// Limit defaults to 0, so a Guarded that leaves the field out is refused too. The text holds only
// the rule; file, object path and class are put in front of it elsewhere.
REGISTER_VALIDATOR(Guarded, [](const Behaviour& b, std::vector<std::string>& problems) {
    if (static_cast<const Guarded&>(b).Limit <= 0) problems.push_back("Limit must be positive");
});

REGISTER_BEHAVIOUR(Linker, Field("Part", &Linker::Part), Field("Anchor", &Linker::Anchor),
                   Field("Look", &Linker::Look), Field("Self", &Linker::Self),
                   Field("Others", &Linker::Others));
