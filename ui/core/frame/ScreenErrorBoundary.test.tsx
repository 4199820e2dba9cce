import { Suspense, lazy } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { ScreenErrorBoundary } from "./ScreenErrorBoundary";

let failing = true;
function FlakyScreen() {
  if (failing) throw new Error("staff list is not an array");
  return <p>Staff loaded</p>;
}

beforeEach(() => {
  failing = true;
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

describe("ScreenErrorBoundary", () => {
  it("shows the failure with its message and renders the screen again on Try again", async () => {
    const user = userEvent.setup();
    render(
      <div>
        <nav>still here</nav>
        <ScreenErrorBoundary>
          <FlakyScreen />
        </ScreenErrorBoundary>
      </div>,
    );
    expect(screen.getByRole("heading", { name: "Something went wrong" })).toBeInTheDocument();
    expect(screen.getByText("staff list is not an array")).toHaveClass("font-mono");
    expect(screen.getByText("still here")).toBeInTheDocument();
    failing = false;
    await user.click(screen.getByRole("button", { name: "Try again" }));
    expect(screen.getByText("Staff loaded")).toBeInTheDocument();
  });

  it("recovers when the route changes", () => {
    const { rerender } = render(
      <ScreenErrorBoundary resetKey="/staff">
        <FlakyScreen />
      </ScreenErrorBoundary>,
    );
    expect(screen.getByText("Something went wrong")).toBeInTheDocument();
    failing = false;
    rerender(
      <ScreenErrorBoundary resetKey="/schedule">
        <FlakyScreen />
      </ScreenErrorBoundary>,
    );
    expect(screen.getByText("Staff loaded")).toBeInTheDocument();
  });

  it("contains a screen whose code cannot be loaded", async () => {
    const Missing = lazy(() => Promise.reject(new Error("Failed to fetch dynamically imported module")));
    render(
      <ScreenErrorBoundary>
        <Suspense fallback={null}>
          <Missing />
        </Suspense>
      </ScreenErrorBoundary>,
    );
    expect(await screen.findByText("Failed to fetch dynamically imported module")).toBeInTheDocument();
  });
});
