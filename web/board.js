// The page's client of the leaderboard (the game's side: web/WebBoard.h).
// Joined to the game's script at build time (emcc --pre-js).
//
// The setting: the page's address ?server=URL&player=NAME plays for the board
// at URL under NAME and keeps both in the browser's storage, so later visits
// play for it too; ?player=NAME alone changes the name; ?server= (empty)
// forgets the board. Only the URL's origin counts (http or https).
//
// A visit that plays for a board asks for its run's token before the game
// starts (two seconds at most: without one it plays as it always does). A
// finished run is kept in the browser's storage before anything is sent, and
// leaves it once the board has taken it (or refused it for good); a run that
// cannot be sent (no answer, the board busy or down) stays and goes later:
// every few seconds while the page is open, and at the next visit. All of it
// goes through fetch in the background: no frame ever waits on the network.
//
// Storage entries: "swaystack-board:setting" (the board and the name),
// "swaystack-board:run:<runId>" (a run to send, or one sent whose verdict is
// still to be read). An entry that is not one of ours is moved aside to
// "swaystack-board:bad:<runId>" (kept, never deleted) and the others go on.
// window.swaystack.board() describes it all for scripts and tests.
Module.board = (function () {
  var kSetting = "swaystack-board:setting";
  var kRun = "swaystack-board:run:";
  var kBad = "swaystack-board:bad:";
  var kTokenMs = 2000;   // the longest the game's start waits for a token
  var kTimeoutMs = 5000; // any other request
  var kRetryMs = 5000;   // the wait after a send that failed
  var kVerdictPolls = 150, kVerdictPollMs = 200; // 30 s of asking for a verdict, then it is read next visit

  var setting = null;    // {server, player} once read
  var runId = "";        // this visit's token
  var news = "";
  var ready = false;     // the game is up and takes news
  var memory = {};       // runs the browser's storage would not keep (sent from memory)
  var pass = null;       // the sending pass in flight (a promise)
  var again = false, timer = null;
  var leaving = false;

  function storage() {
    try { return window.localStorage; } catch (e) { return null; }
  }

  function say(text) {
    news = text;
    if (ready) Module.ccall("swaystack_board_news", null, ["string"], [text]);
  }

  function originOf(url) {
    try {
      var u = new URL(url);
      return u.protocol === "http:" || u.protocol === "https:" ? u.origin : "";
    } catch (e) { return ""; }
  }

  function readSetting() {
    var s = storage();
    var kept = null;
    try {
      kept = s ? JSON.parse(s.getItem(kSetting) || "null") : null;
    } catch (e) { kept = null; }
    if (kept !== null && (typeof kept !== "object" || typeof kept.server !== "string" || typeof kept.player !== "string")) {
      console.warn("leaderboard: the stored setting " + kSetting + " is not {\"server\", \"player\"}; playing without a leaderboard");
      kept = null;
    }
    var q = new URLSearchParams(window.location.search);
    var changed = false;
    if (q.has("server")) {
      kept = q.get("server") ? { server: q.get("server"), player: q.get("player") || (kept ? kept.player : "") } : null;
      changed = true;
    } else if (q.has("player") && kept) {
      kept.player = q.get("player");
      changed = true;
    }
    if (changed && s) {
      try {
        if (kept) s.setItem(kSetting, JSON.stringify(kept)); else s.removeItem(kSetting);
      } catch (e) {
        console.warn("leaderboard: the browser's storage cannot keep the setting (" + e.name + "); it holds for this visit");
      }
    }
    if (!kept) return null;
    var server = originOf(kept.server);
    var player = kept.player.trim();
    if (!server) {
      say("leaderboard: \"" + kept.server + "\" is not an http or https address; playing without the leaderboard");
      return null;
    }
    if (!player) {
      say("leaderboard: no player name (add &player=NAME to the address); playing without the leaderboard");
      return null;
    }
    return { server: server, player: player };
  }

  // A request with a timeout: {status, body} (body: the JSON answer, or null); throws when nothing answered.
  function request(method, url, body, timeoutMs) {
    var abort = new AbortController();
    var cutoff = setTimeout(function () { abort.abort(); }, timeoutMs);
    var init = { method: method, signal: abort.signal, mode: "cors", credentials: "omit", cache: "no-store" };
    if (body !== undefined) {
      init.body = JSON.stringify(body);
      init.headers = { "Content-Type": "application/json" };
    }
    return fetch(url, init).then(function (r) {
      return r.text().then(function (text) {
        var parsed = null;
        try { parsed = JSON.parse(text); } catch (e) { parsed = null; }
        return { status: r.status, body: parsed && typeof parsed === "object" ? parsed : null };
      });
    }).catch(function (e) {
      throw new Error(e && e.name === "AbortError" ? "no answer within " + timeoutMs / 1000 + " s" : "the leaderboard did not answer");
    }).finally(function () { clearTimeout(cutoff); });
  }

  function reasonOf(answer) {
    return answer.body && typeof answer.body.reason === "string" ? answer.body.reason : "the leaderboard answered " + answer.status;
  }

  function started(seed, id, server, player) {
    Module.ccall("swaystack_board_started", null, ["number", "string", "string", "string"], [seed, id, server, player]);
  }

  function validRunId(id) { return typeof id === "string" && /^[0-9A-Za-z]{1,64}$/.test(id); }

  // Every run waiting, oldest first: {key, run} or {key, bad: why}.
  function waiting() {
    var s = storage(), out = [];
    if (s) {
      try {
        for (var i = 0; i < s.length; i++) {
          var key = s.key(i);
          if (key && key.indexOf(kRun) === 0) out.push({ key: key, text: s.getItem(key) });
        }
      } catch (e) { /* storage gone: what memory holds still goes */ }
    }
    Object.keys(memory).forEach(function (key) { out.push({ key: key, text: memory[key], inMemory: true }); });
    out.forEach(function (w) {
      try {
        var r = JSON.parse(w.text);
        if (!r || typeof r !== "object") throw new Error("not a JSON object");
        if (!validRunId(r.runId) || w.key !== kRun + r.runId) throw new Error("the run id is not one the board gives");
        if (!originOf(r.server)) throw new Error("no board's address");
        if (!r.taken && (typeof r.replay !== "string" || typeof r.score !== "number" ||
                         !Number.isInteger(r.boxes) || !Number.isInteger(r.height)))
          throw new Error("no replay with its score, boxes and height");
        w.run = r;
      } catch (e) { w.bad = e.message; }
    });
    out.sort(function (a, b) { return ((a.run && a.run.kept) || 0) - ((b.run && b.run.kept) || 0); });
    return out;
  }

  function keep(key, run, inMemory) {
    var text = JSON.stringify(run);
    if (!inMemory) {
      try {
        storage().setItem(key, text);
        delete memory[key];
        return true;
      } catch (e) {
        console.warn("leaderboard: the browser's storage cannot keep the run (" + (e && e.name) +
                     "); it is sent from memory, and lost if the page closes first");
      }
    }
    memory[key] = text;
    return true;
  }

  function forget(w) {
    delete memory[w.key];
    try { storage().removeItem(w.key); } catch (e) { /* it was in memory only */ }
  }

  function moveAside(w) {
    var s = storage();
    try {
      s.setItem(kBad + w.key.substring(kRun.length), w.text);
      s.removeItem(w.key);
    } catch (e) { delete memory[w.key]; }
    console.warn("leaderboard: " + w.key + " is not a run to send (" + w.bad + "); moved aside to " +
                 kBad + w.key.substring(kRun.length));
  }

  function pause(ms) { return new Promise(function (r) { setTimeout(r, ms); }); }

  // Reads the run's verdict for the screen; resolves true once it is known.
  function verdict(w) {
    var polls = 0;
    function poll() {
      return request("GET", w.run.server + "/v1/runs/" + w.run.runId, undefined, kTimeoutMs).then(function (a) {
        if (a.status === 200 && a.body && a.body.status === "verified") {
          say("leaderboard: rank " + a.body.rank);
          return true;
        }
        if (a.status === 200 && a.body && a.body.status === "rejected") {
          say("leaderboard: rejected (" + a.body.reason + ")");
          return true;
        }
        if (a.status === 404) return true;  // the board no longer knows it: nothing more to read
        return false;
      }, function () { return false; }).then(function (known) {
        if (known || ++polls >= kVerdictPolls) return known;
        return pause(kVerdictPollMs).then(poll);
      });
    }
    return poll();
  }

  // One pass over what waits; resolves true when everything went.
  function sendAll() {
    var list = waiting();
    var all = true;
    var chain = Promise.resolve();
    list.forEach(function (w) {
      chain = chain.then(function () {
        if (w.bad) { moveAside(w); return; }
        var r = w.run;
        var post = Promise.resolve(null);
        if (!r.taken) {
          say("leaderboard: sending");
          post = request("POST", r.server + "/v1/runs/" + r.runId,
                         { replay: r.replay, score: r.score, boxes: r.boxes, height: r.height }, kTimeoutMs);
        }
        return post.then(function (a) {
          if (a !== null) {
            // Refused at the door (422) or sent before (409) is a verdict too: the status read says it.
            if (a.status !== 202 && a.status !== 409 && a.status !== 422) {
              if (a.status === 429 || a.status >= 500) {
                say("leaderboard: waiting to send (" + reasonOf(a) + ")");
                all = false;
              } else {
                forget(w);
                say("leaderboard: not taken (" + reasonOf(a) + ")");
              }
              return;
            }
            // Taken: only its verdict is left to read (at the next visit too, if this one ends first).
            keep(w.key, { runId: r.runId, server: r.server, kept: r.kept, taken: true }, w.inMemory);
            say("leaderboard: queued");
          }
          return verdict(w).then(function (known) {
            if (known) forget(w);
          });
        }, function (e) {
          say("leaderboard: waiting to send (" + e.message + ")");
          all = false;
        });
      });
    });
    return chain.then(function () { return all; });
  }

  // Starts a pass now (or right after the one in flight); a pass that left runs behind tries again later.
  function kick() {
    if (timer) { clearTimeout(timer); timer = null; }
    if (pass) { again = true; return; }
    pass = sendAll().then(function (all) {
      pass = null;
      if (again) { again = false; kick(); return; }
      if (!all) timer = setTimeout(kick, kRetryMs);
    }, function (e) {
      pass = null;
      console.warn("leaderboard: " + e);
      timer = setTimeout(kick, kRetryMs);
    });
  }

  return {
    // From the game before it starts: 1 when the page plays for a board (the
    // game starts when swaystack_board_started comes), 0 otherwise.
    begin: function (level, version) {
      setting = readSetting();
      // Runs left from before go now, whatever this visit does.
      kick();
      if (!setting) return 0;
      var s = setting;
      request("POST", s.server + "/v1/runs/start", { player: s.player, level: level, version: version }, kTokenMs)
        .then(function (a) {
          if (a.status !== 200 || !a.body || !validRunId(a.body.runId) || !Number.isSafeInteger(a.body.seed) || a.body.seed < 1)
            throw new Error(a.status === 200 ? "the token is malformed" : reasonOf(a));
          runId = a.body.runId;
          started(a.body.seed, runId, s.server, s.player);
        })
        .catch(function (e) {
          say("leaderboard: playing without the leaderboard (" + e.message + ")");
          console.warn("leaderboard: no token from " + s.server + ": " + e.message + "; playing without the leaderboard");
          started(0, "", "", "");
        });
      return 1;
    },
    gameReady: function () {
      ready = true;
      if (news) say(news);
    },
    // From the game: a finished run (JSON {server, runId, replay, score, boxes, height}); kept before it goes.
    submit: function (text) {
      var run;
      try { run = JSON.parse(text); } catch (e) { return 0; }
      if (!validRunId(run.runId)) return 0;
      run.kept = Date.now();
      keep(kRun + run.runId, run, false);
      kick();
      return 1;
    },
    // From the game: the next try starts as a new visit, on a token of its own.
    nextRun: function () {
      if (leaving) return;
      leaving = true;
      var q = new URLSearchParams(window.location.search);
      // The level is the stored one from now on, and the seed the board's.
      q.delete("level");
      q.delete("seed");
      var search = q.toString();
      window.location.replace(window.location.pathname + (search ? "?" + search : "") + window.location.hash);
    },
    describe: function () {
      return {
        server: setting ? setting.server : "",
        player: setting ? setting.player : "",
        runId: runId,
        news: news,
        waiting: waiting().map(function (w) { return w.run ? { runId: w.run.runId, taken: !!w.run.taken } : { bad: w.bad }; }),
        sending: pass !== null,
      };
    },
  };
})();
if (window.swaystack) window.swaystack.board = function () { return Module.board.describe(); };
