"use strict";
(function () {
  const text = document.getElementById("text");
  const token = new URLSearchParams(location.hash.slice(1)).get("token");
  const query = token ? "?token=" + encodeURIComponent(token) : "";
  const socket = new WebSocket("ws://" + location.host + "/api/v1/events" + query);
  socket.onmessage = (event) => {
    const state = JSON.parse(event.data);
    text.textContent = state.text;
    document.body.style.background = state.digitsBackground;
    text.style.color = state.textColour;
  };
})();
