"use strict";
(function () {
  const token = new URLSearchParams(location.hash.slice(1)).get("token") || "";
  document.getElementById("startStop").onclick = () =>
    fetch("/api/v1/start-stop", { method: "POST", headers: { Authorization: "Bearer " + token } });
})();
