// The staff directory with 2,000 staff, served by a stand-in for the service. render.mjs types
// into the search box one key at a time and reads how long each keystroke's redraw takes.
import "../../ui/core/styles.css";
import { createRoot } from "react-dom/client";
import { MemoryRouter } from "react-router";
import { sessionStore } from "../../ui/core/stores/sessionStore";
import StaffPage from "../../ui/people/StaffPage";
import type { Staff } from "../../ui/people/types";

declare global {
  interface Window {
    ready?: boolean;
    /** Types one key (or Backspace) into the search box; answers the redraw time in ms. */
    key?: (key: string) => number;
  }
}

const first = [
  "Ada",
  "Ben",
  "Cara",
  "Dev",
  "Ema",
  "Finn",
  "Gus",
  "Hana",
  "Ivo",
  "June",
  "Kai",
  "Lena",
];
const last = [
  "Moss",
  "Nash",
  "Ortiz",
  "Park",
  "Quinn",
  "Reyes",
  "Shah",
  "Tran",
  "Udo",
  "Vance",
  "Wu",
  "Young",
];
const skills = [
  "CPR",
  "Driving",
  "Dementia care",
  "Hoist transfer",
  "Medication",
  "Palliative",
];
const types = ["Full-time", "Part-time", "Casual", "Contractor"];

const staff: Staff[] = Array.from({ length: 2000 }, (_, i) => {
  const name = `${first[i % first.length]} ${last[Math.floor(i / first.length) % last.length]} ${i}`;
  return {
    id: `p${i}`,
    full_name: name,
    email:
      i % 7 === 0
        ? null
        : `${name.toLowerCase().replace(/ /g, ".")}@staff.example`,
    phone: i % 3 === 0 ? `+1 555 ${String(1000 + i).padStart(4, "0")}` : null,
    employment_type: types[i % types.length],
    active: i % 9 !== 0,
    skills: skills.filter((_, k) => (i + k) % 3 === 0),
    user_id: i % 4 === 0 ? `u${i}` : null,
  };
});
const invites = Array.from({ length: 40 }, (_, i) => ({
  id: `i${i}`,
  staff_id: `p${i * 49 + 1}`,
  email: `x${i}@y.z`,
}));

window.fetch = async (input: RequestInfo | URL) => {
  const path = new URL(String(input), location.href).pathname;
  const body =
    path === "/api/staff" ? staff : path === "/api/org-invites" ? invites : [];
  return new Response(JSON.stringify(body), {
    headers: { "Content-Type": "application/json" },
  });
};

sessionStore.setState({
  token: "t",
  orgId: "o",
  role: "manager",
  permissions: null,
  status: "authed",
});

createRoot(document.getElementById("root")!).render(
  <MemoryRouter>
    <div style={{ height: "100vh" }}>
      <StaffPage />
    </div>
  </MemoryRouter>,
);

const setValue = Object.getOwnPropertyDescriptor(
  HTMLInputElement.prototype,
  "value",
)!.set!;
window.key = (key) => {
  const box = document.querySelector<HTMLInputElement>('input[type="search"]')!;
  const next = key === "Backspace" ? box.value.slice(0, -1) : box.value + key;
  const t0 = performance.now();
  setValue.call(box, next);
  // An input event is a discrete event: React redraws before dispatchEvent returns.
  box.dispatchEvent(new Event("input", { bubbles: true }));
  void document.body.offsetHeight; // and the browser lays the page out again
  return performance.now() - t0;
};

const waitForRows = () => {
  if (document.querySelectorAll("tbody tr").length > 20) window.ready = true;
  else requestAnimationFrame(waitForRows);
};
waitForRows();
