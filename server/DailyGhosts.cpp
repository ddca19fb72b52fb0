/*
 * Stores the ghosts of runs and builds the JSON answer that serves them back. Bytes go in as hex
 * and come out as base64, through a join of runs with ghosts, so a verified run that has no ghost
 * can be neither "best" nor "above". The date and the name are checked before the day's runs are
 * queried. The player's own best is then read before the run above it, because its score is the
 * bound for that search.
 */
#include "server/DailyGhosts.h"

#include "daily/DailyDate.h"
#include "daily/DailySeed.h"
#include "server/PlayerName.h"

namespace {
Answer Fail(int http, const std::string& reason) { return {http, {{"status", "error"}, {"reason", reason}}}; }

// Two digits a byte, high half first: 0x3A becomes "3a". Reading each byte as unsigned char keeps
// values from 0x80 up from turning into negative indexes.
std::string Hex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    s.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        s += digits[c >> 4];
        s += digits[c & 15];
    }
    return s;
}

// Base64 as PostgreSQL writes it, without its line breaks.
std::string OneLine(std::string s) {
    std::erase_if(s, [](char c) { return c == '\n' || c == '\r'; });
    return s;
}

// Columns: run_id, player, score, height, ghost in base64.
nlohmann::json Entry(const PgResult& r) {
    // No row becomes JSON null, so a caller can assign the result without checking it first.
    if (r.Rows() == 0) return nullptr;
    return {{"runId", r.Text(0, 0)}, {"player", r.Text(0, 1)}, {"score", r.Double(0, 2)},
            {"height", r.Int(0, 3)}, {"ghost", OneLine(r.Text(0, 4))}};
}
}  // namespace

bool KeepGhost(PgConnection& db, const std::string& runId, const std::string& ghost) {
    if (ghost.empty() || ghost.size() > kMaxGhostBytes) return false;
    // Hex, because Exec passes parameters as C strings and a zero byte in the ghost would end the
    // value early. A second call for the same run keeps the first ghost and still returns true.
    db.Exec("INSERT INTO ghosts (run_id, body) VALUES ($1, decode($2, 'hex')) ON CONFLICT (run_id) DO NOTHING",
            {runId, Hex(ghost)});
    return true;
}

Answer DailyGhosts(PgConnection& db, const std::string& date, const std::string& rawPlayer) {
    int64_t day = 0;
    std::string why;
    if (!DailyDate::Parse(date, day, why)) return Fail(400, "the date: " + why);
    std::string player;
    if (!rawPlayer.empty()) {
        if (!NormalisePlayerName(rawPlayer, player, why)) return Fail(400, why);
        // Any run on any day counts here, verified or not. A player without a verified run on this
        // day therefore gets a 200 with "you" null, not a 404.
        if (db.Exec("SELECT 1 FROM runs WHERE player = $1 LIMIT 1", {player}).Rows() == 0)
            return Fail(404, "there is no player \"" + player + "\" on this board");
    }
    const std::string dayText = DailyDate::Text(day);
    // Both ghost queries append their conditions to this text. The column order is the one Entry
    // reads by index.
    const char* select =
        "SELECT r.run_id, r.player, r.score, r.height, encode(g.body, 'base64') "
        "FROM runs r JOIN ghosts g ON g.run_id = r.run_id "
        "WHERE r.daily_day = $1::date AND r.status = 'verified' ";
    nlohmann::json j{{"date", dayText}, {"level", DailySeed::Level(day)}, {"best", nullptr}, {"above", nullptr}, {"you", nullptr}};
    PgResult best = db.Exec(std::string(select) + "ORDER BY r.score DESC, r.verified_at, r.run_id LIMIT 1", {dayText});
    j["best"] = Entry(best);
    if (!player.empty()) {
        j["player"] = player;
        // There is no join with ghosts here, so the player's best counts even when no ghost was
        // kept for it.
        PgResult mine = db.Exec(
            "SELECT run_id, score, height FROM runs WHERE daily_day = $1::date AND status = 'verified' "
            "AND player = $2 ORDER BY score DESC, verified_at LIMIT 1",
            {dayText, player});
        // With a best of 120 and other players at 110, 120, 125 and 140, the ascending order below
        // picks 125; the strict comparison leaves the tie out. The score is sent back as the text
        // the database gave, without a trip through double.
        if (mine.Rows() > 0) {
            j["you"] = {{"runId", mine.Text(0, 0)}, {"score", mine.Double(0, 1)}, {"height", mine.Int(0, 2)}};
            // The lowest run of another player that beats the player's best.
            PgResult above = db.Exec(std::string(select) +
                                         "AND r.player <> $2 AND r.score > $3 "
                                         "ORDER BY r.score, r.verified_at, r.run_id LIMIT 1",
                                     {dayText, player, mine.Text(0, 1)});
            j["above"] = Entry(above);
        }
    }
    return {200, j};
}
