import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import App from "./core/frame/App";
import { initTheme } from "./core/stores/themeStore";

// The stored theme is applied before the first paint so a dark setup never flashes light.
initTheme();

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <App />
  </StrictMode>,
);
