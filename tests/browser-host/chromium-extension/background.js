// Says hello once the host reports the desktop app connected, then answers
// every reply from the app with an acknowledgement carrying the reply's token,
// so the app's side sees the whole round trip.
const port = chrome.runtime.connectNative("ai.orvel.browser_host");

port.onMessage.addListener((message) => {
  if (message.type === "status") {
    if (message.connected) port.postMessage({ type: "hello" });
    return;
  }
  if (message.type === "reply") port.postMessage({ type: "reply-seen", token: message.token });
});
