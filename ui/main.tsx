import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import App from "./core/frame/App";

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <App />
  </StrictMode>,
);
