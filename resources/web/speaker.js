"use strict";

// The speaker's view: follows the strip through its WebSocket and shows what the audience
// display shows, sized for a phone or a tablet at a lectern.
(() => {
    const params = new URLSearchParams(location.search);
    // ?look=strip takes the strip's own colours; the default is a dark ground, which glares
    // least in a darkened hall.
    const stripLook = params.get("look") === "strip";
    const showEnd = params.get("end") === "1";
    const clockKey = "tocalet.speaker.clock";
    let showClock =
        params.has("clock") ? params.get("clock") === "1" : localStorage.getItem(clockKey) === "1";

    const $ = (id) => document.getElementById(id);
    const stage = $("stage");
    const digits = $("digits");
    const countBox = $("count-box");
    const kind = $("kind");
    const next = $("next");
    const clock = $("clock");
    const end = $("end");
    const band = $("band");
    const fill = band.querySelector(".fill");
    const message = $("message");
    const messageText = $("message-text");
    const link = $("link");

    let state = null;
    let receivedAt = 0; // this device's clock when state came
    let clockSkewMs = 0; // the laptop's clock minus this device's
    let fitted = ""; // the text shape, box and message the sizes were fitted to

    function minuteText(ms) {
        const d = new Date(ms);
        return String(d.getHours()).padStart(2, "0") + ":" + String(d.getMinutes()).padStart(2, "0");
    }

    function fit() {
        const text = digits.textContent;
        const key = [
            text.replace(/[0-9]/g, "0"),
            countBox.clientWidth,
            countBox.clientHeight,
            message.hidden ? "" : messageText.textContent,
            message.clientWidth,
            message.clientHeight,
        ].join("|");
        if (key === fitted) return;
        fitted = key;
        // Before the first state the dashes take the size of a count, not their own.
        const shape = state ? text : "00:00";
        Tocalet.fitText(digits, shape, countBox.clientWidth * 0.96, countBox.clientHeight * 0.86);
        if (!message.hidden) fitMessage();
    }

    // Where a line of the message may start: between phrases as a Japanese reader parses
    // them, a word with the particles and endings that follow it (あと / 3分で / まとめて /
    // ください). A browser breaks a phrase that does not fit a line anywhere, which reads as a
    // mistake (まとめてくだ / さい); the fit avoids sizes that make it do so.
    const words = "Segmenter" in Intl ? new Intl.Segmenter("ja", { granularity: "word" }) : null;
    const particles = new Set(["で", "を", "に", "は", "が", "と", "も", "の", "へ", "て", "や",
        "から", "まで", "より", "ね", "よ"]);
    function phraseStarts(text) {
        const starts = new Set();
        let prev = null;
        for (const { segment, index } of words.segment(text)) {
            if (prev !== null) {
                const kana = /^[\u3041-\u309f\u30fc]/.test(segment);
                const counter = /[0-9０-９]$/.test(prev) && /^[\u4e00-\u9fff]/.test(segment);
                if ((!kana && !counter) || particles.has(prev) || /[\s、。！？!?,.]$/.test(prev))
                    starts.add(index);
            }
            prev = segment;
        }
        return starts;
    }
    function breaksInsidePhrase() {
        const node = messageText.firstChild;
        if (!words || !node) return false;
        const starts = phraseStarts(node.data);
        const range = document.createRange();
        const top = (at) => {
            range.setStart(node, at);
            range.setEnd(node, at + 1);
            return range.getBoundingClientRect().top;
        };
        for (let i = 1; i < node.data.length; ++i)
            if (!starts.has(i) && node.data[i - 1] !== "\n" && top(i) > top(i - 1) + 1) return true;
        return false;
    }

    // The largest size at which the whole message shows in its area, found by halving.
    function largestFit(w, h, wholePhrases) {
        let low = 10;
        let high = Math.max(low, Math.floor(h));
        while (low < high) {
            const mid = Math.ceil((low + high) / 2);
            messageText.style.fontSize = mid + "px";
            const fits = messageText.scrollHeight <= h && messageText.scrollWidth <= w;
            if (fits && !(wholePhrases && breaksInsidePhrase())) low = mid;
            else high = mid - 1;
        }
        return low;
    }
    // A short message reads best on one line, even a little smaller than broken into lines;
    // a longer one is best large on lines broken between phrases; only a phrase too wide for
    // any readable size is broken inside.
    function fitMessage() {
        const box = getComputedStyle(message);
        // Widths of elements come as whole pixels, rounded up.
        const w = Math.ceil(
            message.clientWidth - parseFloat(box.paddingLeft) - parseFloat(box.paddingRight),
        );
        const h = message.clientHeight - 4;
        const ways = [
            { whiteSpace: "pre", overflowWrap: "normal" },
            { whiteSpace: "", overflowWrap: "normal" },
            { whiteSpace: "", overflowWrap: "" },
        ];
        const sizes = ways.map((way, n) => {
            Object.assign(messageText.style, way);
            return largestFit(w, h, n === 1);
        });
        let chosen = 2;
        if (sizes[1] >= 0.6 * sizes[2]) chosen = 1;
        if (sizes[0] >= 0.8 * sizes[chosen]) chosen = 0;
        Object.assign(messageText.style, ways[chosen]);
        messageText.style.fontSize = sizes[chosen] + "px";
    }

    function showColours() {
        let ground, ink, digitInk;
        if (stripLook) {
            ground = state.digitsBackground;
            ink = state.textColour;
            digitInk = state.textColour;
        } else {
            // Past the last mark the digits take the bar's colour, as on the strip.
            const lit = state.kind === "overtime" ? Tocalet.onDark(state.colour) : "#f4f4f4";
            ground = "#000000";
            ink = "#f4f4f4";
            digitInk = lit;
            // The flash turns the stage over, as it does the audience display's.
            if (state.inverted) {
                ground = lit;
                ink = "#000000";
                digitInk = "#000000";
            }
        }
        stage.style.setProperty("--stage-ground", ground);
        stage.style.setProperty("--stage-ink", ink);
        stage.style.setProperty("--digit-ink", digitInk);
        document.body.classList.toggle("inverted", !!state.inverted);
        document.querySelector('meta[name="theme-color"]').content = ground;
    }

    function showItems() {
        const now = Date.now();
        if (showClock) clock.textContent = minuteText(now + clockSkewMs);
        clock.hidden = !showClock;
        const ends = showEnd && state && state.endInMs !== null && state.endInMs !== undefined;
        end.hidden = !ends || showClock;
        if (ends)
            // To the nearest minute, as the strip tells it.
            end.textContent = "終了 " + minuteText(receivedAt + clockSkewMs + state.endInMs + 30000);
    }

    function show(s) {
        state = s;
        receivedAt = Date.now();
        if (typeof s.sentAt === "number") clockSkewMs = s.sentAt - receivedAt;
        digits.textContent = s.text;
        kind.textContent = s.kindText || "";
        if (s.next) {
            const bells = s.next.bells > 0 ? `・${s.next.bells}鈴` : "";
            next.textContent = `次 ${s.next.text}${bells}`;
        } else {
            next.textContent = "";
        }
        const share = Math.max(0, Math.min(1, Number(s.share) || 0));
        fill.style.width = share * 100 + "%";
        fill.style.background = s.colour;
        band.style.background = Tocalet.bandRest(s.colour);
        band.setAttribute("aria-valuenow", Math.round(share * 100));
        const text = s.message || "";
        message.hidden = text === "";
        if (messageText.textContent !== text) messageText.textContent = text;
        message.classList.toggle("blinks", !!s.messageBlinks && text !== "");
        showColours();
        showItems();
        fit();
    }

    function showLink(live, why) {
        document.body.classList.toggle("stale", !live);
        link.hidden = live;
        if (live) return;
        if (why === "token")
            link.textContent = Tocalet.tokenFromAddress()
                ? "トークンが違います。正しいアドレスを開き直してください。"
                : "この表示にはトークンが要ります。アドレスに ?token= を付けてください。";
        else link.textContent = state ? "接続が切れました。再接続しています…" : "接続しています…";
    }

    // A tap anywhere turns the wall clock on or off, and is remembered on this device.
    stage.addEventListener("click", () => {
        showClock = !showClock;
        localStorage.setItem(clockKey, showClock ? "1" : "0");
        showItems();
    });

    // The boxes, not the window: a turned phone, a message that comes or goes and the
    // browser's own bars all change them.
    new ResizeObserver(fit).observe(countBox);
    new ResizeObserver(fit).observe(message);
    fit();
    setInterval(showItems, 1000);
    Tocalet.keepAwake();
    Tocalet.follow({ token: Tocalet.tokenFromAddress(), onState: show, onLink: showLink });
})();
