"use strict";

// What the speaker's view and the chair's page share: the token, the live link to the strip,
// fitting a text to a box, and the band's colours.
const Tocalet = (() => {
    // A token given in the fragment (never sent to the server) or in the query.
    function tokenFromAddress() {
        for (const part of [location.hash.slice(1), location.search.slice(1)]) {
            const value = new URLSearchParams(part).get("token");
            if (value) return value;
        }
        return "";
    }

    // Keeps one WebSocket to the strip open: each message is the strip's whole state. After a
    // drop it tries again, waiting longer each time up to a few seconds, so that a laptop that
    // wakes or a network that comes back is followed within moments without a storm of tries.
    // token is the token or a function that gives the one to use now; onLink(live, why) hears
    // of each change of the link, why being "token" when the server wants a token it was not
    // given. A link that stays silent while the count runs is taken as dead: a laptop that slept
    // leaves sockets that look open and carry nothing.
    function follow({ token, onState, onLink }) {
        const firstDelayMs = 500;
        const longestDelayMs = 5000;
        const silentMs = 5000;
        let socket = null;
        let delayMs = firstDelayMs;
        let retry = 0;
        let watchdog = 0;
        let live = false;
        let running = false;

        function setLive(on) {
            if (live === on) return;
            live = on;
            onLink(on);
        }

        function armWatchdog() {
            clearTimeout(watchdog);
            if (running) watchdog = setTimeout(() => socket && socket.close(), silentMs);
        }

        function scheduleRetry() {
            clearTimeout(retry);
            retry = setTimeout(open, delayMs);
            delayMs = Math.min(delayMs * 2, longestDelayMs);
        }

        // A browser does not tell why a WebSocket was refused: the state, asked for with the
        // same token, tells whether the token is what is missing.
        async function explainRefusal(query) {
            try {
                const answer = await fetch("/api/v1/state" + query, { cache: "no-store" });
                if (!socket && (answer.status === 401 || answer.status === 403)) onLink(false, "token");
            } catch (e) {
                // The strip is away: the retry says so.
            }
        }

        function open() {
            const scheme = location.protocol === "https:" ? "wss:" : "ws:";
            const given = typeof token === "function" ? token() : token;
            const query = given ? "?token=" + encodeURIComponent(given) : "";
            let ws;
            try {
                ws = new WebSocket(scheme + "//" + location.host + "/api/v1/events" + query);
            } catch (e) {
                scheduleRetry();
                return;
            }
            socket = ws;
            ws.onmessage = (event) => {
                let state;
                try {
                    state = JSON.parse(event.data);
                } catch (e) {
                    return;
                }
                delayMs = firstDelayMs;
                running = !!state.running;
                armWatchdog();
                setLive(true);
                onState(state);
            };
            ws.onclose = () => {
                if (socket !== ws) return;
                socket = null;
                clearTimeout(watchdog);
                setLive(false);
                explainRefusal(query);
                scheduleRetry();
            };
            ws.onerror = () => ws.close();
        }

        // A page brought back from the background tries at once rather than at its next turn.
        document.addEventListener("visibilitychange", () => {
            if (document.visibilityState === "visible" && !socket) {
                delayMs = firstDelayMs;
                clearTimeout(retry);
                open();
            }
        });
        onLink(false);
        open();
    }

    // The font size at which text fills a box w by h without leaving it, measured in the
    // element's own font: every digit is as wide as any other, so the size holds from one
    // second to the next. The height is the digits' ink, not the font's line, so that a wide
    // screen is filled as far as the digits can go.
    const canvas = document.createElement("canvas").getContext("2d");
    function fitText(el, text, w, h, ink = true) {
        const style = getComputedStyle(el);
        const probe = 100;
        canvas.font = `${style.fontWeight} ${probe}px ${style.fontFamily}`;
        const m = canvas.measureText(text.replace(/[0-9]/g, "0"));
        const width = m.width || 1;
        const height = ink ? m.actualBoundingBoxAscent + m.actualBoundingBoxDescent || 1 : probe;
        const size = Math.max(8, Math.floor(probe * Math.min(w / width, h / height)));
        el.style.fontSize = size + "px";
        el.style.lineHeight = ink ? Math.ceil((height * size) / probe) + "px" : "normal";
        return size;
    }

    function rgb(hex) {
        const v = /^#?([0-9a-f]{6})$/i.exec(hex || "");
        if (!v) return null;
        const n = parseInt(v[1], 16);
        return [(n >> 16) & 255, (n >> 8) & 255, n & 255];
    }
    function hex([r, g, b]) {
        return "#" + [r, g, b].map((c) => Math.round(c).toString(16).padStart(2, "0")).join("");
    }
    function luminance(colour) {
        const c = rgb(colour);
        if (!c) return 0;
        const lin = c.map((v) => {
            v /= 255;
            return v <= 0.03928 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4);
        });
        return 0.2126 * lin[0] + 0.7152 * lin[1] + 0.0722 * lin[2];
    }
    // The unfilled rest of the band: the bar's colour dulled towards grey, so that the band
    // says which colour the count is in before any of it is filled, and a dark bar's filled
    // part still stands out from it.
    function bandRest(colour) {
        const c = rgb(colour) || [0, 0, 128];
        return hex(c.map((v) => v * 0.3 + 0x55 * 0.7));
    }
    // A colour that stays readable on black: a dark one (navy) is lightened.
    function onDark(colour) {
        const c = rgb(colour);
        if (!c) return "#f4f4f4";
        let l = luminance(colour);
        let mixed = c;
        for (let t = 0.2; l < 0.18 && t <= 1; t += 0.2) {
            mixed = c.map((v) => v + (255 - v) * t);
            l = luminance(hex(mixed));
        }
        return hex(mixed);
    }

    // Asks the browser to keep the screen on while the page shows, and again each time the page
    // comes back to the front (the lock ends when it goes behind). Browsers without the API,
    // or that refuse it, leave the screen to the device's own setting.
    function keepAwake() {
        if (!("wakeLock" in navigator)) return;
        let lock = null;
        async function request() {
            if (document.visibilityState !== "visible" || (lock && !lock.released)) return;
            try {
                lock = await navigator.wakeLock.request("screen");
            } catch (e) {
                lock = null;
            }
        }
        document.addEventListener("visibilitychange", request);
        // Some browsers grant it only after a touch.
        document.addEventListener("pointerdown", request);
        request();
    }

    return { tokenFromAddress, follow, fitText, bandRest, onDark, luminance, keepAwake };
})();
