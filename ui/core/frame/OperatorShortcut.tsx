import { useEffect } from "react";
import { useNavigate } from "react-router";

export function isOperatorShortcut(event: KeyboardEvent): boolean {
  return (
    event.metaKey && event.shiftKey && !event.altKey && !event.ctrlKey && event.key.toLowerCase() === "k"
  );
}

/** Meta+Shift+K anywhere opens the operator sign-in, signed in or not. */
export function OperatorShortcut() {
  const navigate = useNavigate();
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (!isOperatorShortcut(event)) return;
      event.preventDefault();
      event.stopPropagation();
      navigate("/admin/login");
    };
    // Capture phase: the shortcut wins over whatever has the focus.
    window.addEventListener("keydown", onKeyDown, true);
    return () => window.removeEventListener("keydown", onKeyDown, true);
  }, [navigate]);
  return null;
}
