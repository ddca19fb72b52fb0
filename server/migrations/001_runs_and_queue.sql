-- Runs from token to verdict, their replays, the verification queue and the board.

-- One row per token handed out. The seed and level are the server's; the
-- claimed figures are the client's; score/boxes/height are the verifier's.
CREATE TABLE runs (
    run_id        text PRIMARY KEY,
    player        text NOT NULL,
    level         integer NOT NULL CHECK (level >= 1),
    seed          bigint NOT NULL,
    version       integer NOT NULL,
    started_at    timestamptz NOT NULL DEFAULT now(),
    expires_at    timestamptz NOT NULL,
    submitted_at  timestamptz,
    status        text NOT NULL DEFAULT 'started'
                  CHECK (status IN ('started', 'queued', 'verified', 'rejected')),
    claimed_score double precision,
    claimed_boxes integer,
    claimed_height integer,
    score         double precision,
    boxes         integer,
    height        integer,
    reason        text,
    verified_at   timestamptz,
    cpu_ms        double precision,
    verified_by   text
);
CREATE INDEX runs_started_expiry ON runs (expires_at) WHERE status = 'started';

-- The replay text, apart from the runs so the status reads stay small.
CREATE TABLE replays (
    run_id text PRIMARY KEY REFERENCES runs (run_id) ON DELETE CASCADE,
    body   text NOT NULL
);

-- The queue: narrow on purpose (the replay is joined in at claim time), and a
-- row lives only until its verdict commits.
CREATE TABLE jobs (
    run_id      text PRIMARY KEY REFERENCES runs (run_id) ON DELETE CASCADE,
    version     integer NOT NULL,
    queued_at   timestamptz NOT NULL DEFAULT now(),
    lease_until timestamptz,          -- null: waiting; else claimed until then
    claimed_by  text,
    attempts    integer NOT NULL DEFAULT 0,
    wall_seconds double precision     -- start to submission; null: the wall-time check is off
);
CREATE INDEX jobs_claimable ON jobs (version, lease_until NULLS FIRST, queued_at);

-- Each player's best verified run per level; `runs` counts the verified runs.
CREATE TABLE board (
    level       integer NOT NULL,
    player      text NOT NULL,
    run_id      text NOT NULL REFERENCES runs (run_id),
    score       double precision NOT NULL,
    height      integer NOT NULL,
    boxes       integer NOT NULL,
    verified_at timestamptz NOT NULL,
    runs        integer NOT NULL DEFAULT 1,
    PRIMARY KEY (level, player)
);
CREATE INDEX board_rank ON board (level, score DESC, verified_at);
CREATE INDEX board_player ON board (player);

-- Verifiers say which simulation version they play and that they are alive.
CREATE TABLE verifiers (
    name      text PRIMARY KEY,
    version   integer NOT NULL,
    seen_at   timestamptz NOT NULL DEFAULT now()
);
