/*
 * Turns raw bytes into the form of a player name that the board keeps, or gives a reason for
 * refusal. NormalisePlayerName decodes one code point at a time, holds white space back until a
 * visible character follows, refuses hidden characters and encodes the rest again. The length
 * limit counts code points after collapsing, not bytes.
 */
#include "server/PlayerName.h"

namespace {
// Decodes one UTF-8 sequence at s[i]; 0 length on a malformed or overlong one.
size_t DecodeUtf8(const std::string& s, size_t i, char32_t& cp) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    // The top bits of the first byte give the length: 0xE2 starts with 1110, so 3. A continuation
    // byte in first place, or 0xF8 and above, gives 0.
    size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (n == 0 || i + n > s.size()) return 0;
    // Keeps the payload bits of the first byte; each later byte adds six. For C3 A9 that is 3,
    // then 3 * 64 + 0x29 = 0xE9.
    cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
    for (size_t k = 1; k < n; ++k) {
        if ((b(i + k) >> 6) != 0x2) return 0;
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    // The least code point that needs each length, indexed by n. C0 AF would decode to 0x2F, below
    // the 0x80 for two bytes, and is refused, so a character has only one accepted spelling.
    // Surrogates are refused as well.
    static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kLeast[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

bool IsSpace(char32_t c) {
    // Line feed and carriage return are not listed, so they count as hidden and refuse the name.
    // Tab is in both sets and passes as a space because this test runs first.
    return c == ' ' || c == '\t' || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// Characters that draw nothing or change how the text around them reads.
bool IsHidden(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0xAD || (c >= 0x200B && c <= 0x200F) ||
           (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) || c == 0xFEFF ||
           (c >= 0xFFF0 && c <= 0xFFFF) || (c >= 0xE000 && c <= 0xF8FF) || c >= 0xF0000;
}

void Append(std::string& out, char32_t c) {
    // The reverse of DecodeUtf8: 0xE9 becomes C3 A9. It does not check the code point, which the
    // decoder has already done.
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}
}  // namespace

bool NormalisePlayerName(const std::string& raw, std::string& name, std::string& reason) {
    // On failure name may hold the part built so far, so it is meaningful only when the result is
    // true.
    name.clear();
    // Bounds the work before decoding: 20 characters of up to 4 bytes plus 64 spare bytes for
    // white space make 144. A longer input is refused even if it would collapse to fit.
    if (raw.size() > kMaxPlayerName * 4 + 64) {
        reason = "the player name is longer than " + std::to_string(kMaxPlayerName) + " characters";
        return false;
    }
    size_t count = 0;
    bool pendingSpace = false;
    for (size_t i = 0; i < raw.size();) {
        char32_t c = 0;
        const size_t n = DecodeUtf8(raw, i, c);
        if (n == 0) {
            reason = "the player name is not valid UTF-8 text";
            return false;
        }
        i += n;
        if (IsSpace(c)) {
            // Leading space is dropped because count is still 0, and trailing space because no
            // character follows to write it. "  Ann   Lee " becomes "Ann Lee", with a count of 7.
            pendingSpace = count > 0;
            continue;
        }
        if (IsHidden(c)) {
            reason = "the player name holds a control or invisible character";
            return false;
        }
        if (pendingSpace) {
            name += ' ';
            ++count;
            pendingSpace = false;
        }
        Append(name, c);
        ++count;
    }
    if (count == 0) {
        reason = "the player name is empty";
        return false;
    }
    if (count > kMaxPlayerName) {
        reason = "the player name is longer than " + std::to_string(kMaxPlayerName) + " characters";
        return false;
    }
    return true;
}
