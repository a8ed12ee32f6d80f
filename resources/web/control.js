"use strict";

// The chair's page: the strip's buttons, a message to the speaker and the presets, with the
// strip's state as it is now. Every command carries the user's token; the server refuses any
// without it.
(() => {
    const tokenKey = "tocalet.control.token";
    const $ = (id) => document.getElementById(id);
    const startButton = $("start");
    const resetButton = $("reset");
    const notice = $("notice");
    const tokenField = $("token");
    const presetList = $("preset");
    const digits = $("digits");
    const fill = document.querySelector("#band .fill");
    const band = $("band");
    const shownMessage = $("shown-message");

    let token = Tocalet.tokenFromAddress() || localStorage.getItem(tokenKey) || "";
    if (Tocalet.tokenFromAddress()) localStorage.setItem(tokenKey, token);
    tokenField.value = token;
    let running = false;

    function say(text, refused = false) {
        notice.textContent = text;
        notice.classList.toggle("refused", refused);
        notice.hidden = text === "";
    }

    function refusal(status, error) {
        if (status === 401 || status === 403)
            return token === ""
                ? "トークンがありません。下の「トークン」欄に入れてください。"
                : "トークンが違います。操作は受け付けられませんでした。";
        return "受け付けられませんでした" + (error ? ": " + error : "。");
    }

    async function request(method, path, body) {
        const headers = { Authorization: "Bearer " + token };
        const init = { method, headers, cache: "no-store" };
        if (body !== undefined) {
            headers["Content-Type"] = "application/json";
            init.body = JSON.stringify(body);
        }
        let response;
        try {
            response = await fetch(path, init);
        } catch (e) {
            say("ストリップにつながりません。", true);
            return null;
        }
        let answer = {};
        try {
            answer = await response.json();
        } catch (e) {
            answer = {};
        }
        if (!response.ok || answer.error) {
            say(refusal(response.status, answer.error), true);
            return null;
        }
        return answer;
    }

    async function command(path, body, done = "") {
        if ((await request("POST", "/api/v1/" + path, body || {})) !== null) say(done);
    }

    async function loadPresets() {
        const answer = await request("GET", "/api/v1/presets");
        if (!answer || !Array.isArray(answer.presets)) return;
        const chosen = presetList.value;
        presetList.replaceChildren(
            ...answer.presets.map((name) => {
                const option = document.createElement("option");
                option.value = option.textContent = name;
                return option;
            }),
        );
        if (answer.presets.includes(chosen)) presetList.value = chosen;
        $("preset-load").disabled = answer.presets.length === 0;
    }

    // The buttons read as the strip's do: Start and Reset while stopped, Stop and ReStart while
    // the count runs. A press sends what the button says, so a second press that crosses a
    // change on the strip does not undo it.
    startButton.addEventListener("click", () => command(running ? "stop" : "start"));
    resetButton.addEventListener("click", () => command("reset"));
    $("message-send").addEventListener("click", () => {
        const text = $("message-text").value;
        if (text.trim() === "") {
            say("メッセージが空です。", true);
            return;
        }
        command("message", { text, blink: $("message-blink").checked }, "メッセージを送りました。");
    });
    $("message-clear").addEventListener("click", () =>
        command("message", { text: "", blink: false }, "メッセージを消しました。"),
    );
    $("preset-load").addEventListener("click", () => {
        const name = presetList.value;
        if (name) command("preset", { name }, `プリセット「${name}」を読み込みました。`);
    });
    $("token-save").addEventListener("click", () => {
        token = tokenField.value.trim();
        localStorage.setItem(tokenKey, token);
        say("");
        loadPresets();
    });

    function show(s) {
        running = !!s.running;
        startButton.textContent = running ? "Stop" : "Start";
        startButton.classList.toggle("running", running);
        resetButton.textContent = running ? "ReStart" : "Reset";
        digits.textContent = s.text;
        digits.style.color = s.kind === "overtime" ? Tocalet.onDark(s.colour) : "";
        $("kind").textContent = s.kindText || "";
        $("next").textContent = s.next
            ? `次 ${s.next.text}` + (s.next.bells > 0 ? `・${s.next.bells}鈴` : "")
            : "";
        const share = Math.max(0, Math.min(1, Number(s.share) || 0));
        fill.style.width = share * 100 + "%";
        fill.style.background = s.colour;
        band.style.background = Tocalet.bandRest(s.colour);
        shownMessage.hidden = !s.message;
        shownMessage.textContent = s.message ? "表示中: " + s.message : "";
    }

    function showLink(live, why) {
        document.body.classList.toggle("stale", !live);
        $("link").hidden = live;
        if (live) return;
        if (why === "token") $("link").textContent = refusal(401);
        else if (digits.textContent === "--:--") $("link").textContent = "接続しています…";
        else $("link").textContent = "接続が切れました。再接続しています…";
    }

    Tocalet.follow({ token: () => token, onState: show, onLink: showLink });
    loadPresets();
})();
