-- Daily runs and their ghosts. A daily run is a run on the day's track: its
-- seed and level come from the date (the game's own rule), so every player
-- races the same track. It ranks on the day's board, not on its level's.
ALTER TABLE runs ADD COLUMN daily_day date;
CREATE INDEX runs_daily_best ON runs (daily_day, score DESC) WHERE status = 'verified' AND daily_day IS NOT NULL;

-- The ghost track of every verified daily run, as the verifier's game wrote it
-- (the game's own .swayghost file, a few kilobytes; capped well above that).
CREATE TABLE ghosts (
    run_id text PRIMARY KEY REFERENCES runs (run_id) ON DELETE CASCADE,
    body   bytea NOT NULL CHECK (octet_length(body) BETWEEN 1 AND 262144)
);
CREATE INDEX runs_player ON runs (player);
