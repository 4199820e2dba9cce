import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { StaffApp } from "./StaffApp";
import "./staff.css";

// The page follows the phone's own light or dark setting.
const dark = window.matchMedia?.("(prefers-color-scheme: dark)");
const applyScheme = () => document.documentElement.classList.toggle("dark", dark?.matches === true);
applyScheme();
dark?.addEventListener?.("change", applyScheme);

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <StaffApp />
  </StrictMode>,
);
