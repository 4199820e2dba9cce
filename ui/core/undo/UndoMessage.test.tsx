import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { fakeFetch, jsonResponse } from "../../test/fakeHost";
import { UndoMessage } from "./UndoMessage";

describe("UndoMessage", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => {
    vi.useRealTimers();
    vi.unstubAllGlobals();
  });

  const change = () => ({ text: "Published 2 drafts.", changeSetId: "c-1", shownAt: Date.now() });

  it("offers Undo for a minute, then goes", () => {
    const onGone = vi.fn();
    render(<UndoMessage change={change()} onUndone={() => {}} onGone={onGone} />);
    expect(screen.getByRole("status")).toHaveTextContent("Published 2 drafts.");
    expect(screen.getByRole("button", { name: "Undo" })).toBeEnabled();
    act(() => vi.advanceTimersByTime(59_999));
    expect(onGone).not.toHaveBeenCalled();
    act(() => vi.advanceTimersByTime(1));
    expect(onGone).toHaveBeenCalledOnce();
  });

  it("shows the service's text when the undo is refused, and keeps it", async () => {
    const refusal =
      "The shift Tue 3 Jun 10:00–12:00 cannot be put back: it was updated by Ann Lee at 14:02. Nothing was undone.";
    fakeFetch(jsonResponse(409, { error: refusal }));
    const onGone = vi.fn();
    const onUndone = vi.fn();
    render(<UndoMessage change={change()} onUndone={onUndone} onGone={onGone} />);
    await act(async () => {
      fireEvent.click(screen.getByRole("button", { name: "Undo" }));
      await vi.runOnlyPendingTimersAsync();
    });
    expect(screen.getByRole("alert")).toHaveTextContent(refusal);
    act(() => vi.advanceTimersByTime(120_000));
    expect(onGone).not.toHaveBeenCalled();
    expect(onUndone).not.toHaveBeenCalled();
  });
});
