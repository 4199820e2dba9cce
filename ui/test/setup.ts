import "@testing-library/jest-dom/vitest";
import { afterEach } from "vitest";
import { cleanup } from "@testing-library/react";

afterEach(() => {
  cleanup();
  localStorage.clear();
});

// A test that takes the network away leaves the service "unreachable"; the next starts afresh.
afterEach(async () => {
  const { reportAnswer } = await import("../core/reachability");
  reportAnswer();
});
