import { act, renderHook, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { loadingWindow, useScheduleData } from "./useScheduleData";

type Pending = {
  url: URL;
  headers: Record<string, string>;
  resolve: (body: unknown, status?: number, etag?: string) => void;
};

/** A fetch whose answers the test releases one by one. */
function heldFetch() {
  const pending: Pending[] = [];
  vi.stubGlobal(
    "fetch",
    vi.fn(
      (input: RequestInfo | URL, init?: RequestInit) =>
        new Promise<Response>((resolve) => {
          pending.push({
            url: new URL(String(input), "http://test.local"),
            headers: (init?.headers ?? {}) as Record<string, string>,
            resolve: (body, status = 200, etag) =>
              resolve(
                new Response(status === 304 ? null : JSON.stringify(body), {
                  status,
                  headers: { "Content-Type": "application/json", ...(etag ? { ETag: etag } : {}) },
                }),
              ),
          });
        }),
    ),
  );
  return pending;
}

const shift = (id: string) => ({ id, start_at: "2025-06-02T09:00:00Z", end_at: "2025-06-02T10:00:00Z" });

function answer(calls: Pending[], shifts: unknown[]) {
  for (const c of calls) {
    if (c.url.pathname === "/api/shifts") c.resolve(shifts);
    else if (c.url.pathname === "/api/shifts/segments") c.resolve([{ shift_id: "split-1" }]);
    else c.resolve([]);
  }
}

describe("schedule loading", () => {
  afterEach(() => {
    vi.useRealTimers();
    vi.unstubAllGlobals();
  });

  it("asks the three lists for one day before to eight days after the anchor", async () => {
    const pending = heldFetch();
    const anchor = new Date(2025, 5, 4);
    renderHook(() => useScheduleData(anchor));
    await waitFor(() => expect(pending).toHaveLength(3));
    const { from, to } = loadingWindow(anchor);
    expect(from).toBe(new Date(2025, 5, 3).toISOString());
    expect(to).toBe(new Date(2025, 5, 12).toISOString());
    expect(pending.map((p) => p.url.pathname).sort()).toEqual([
      "/api/shifts",
      "/api/shifts/assignments",
      "/api/shifts/segments",
    ]);
    for (const p of pending) expect(p.url.searchParams.get("from")).toBe(from);
  });

  it("drops a late answer for a week no longer shown", async () => {
    const pending = heldFetch();
    const { result, rerender } = renderHook(({ anchor }) => useScheduleData(anchor), {
      initialProps: { anchor: new Date(2025, 5, 4) },
    });
    await waitFor(() => expect(pending).toHaveLength(3));
    const oldWeek = pending.splice(0);
    rerender({ anchor: new Date(2025, 5, 11) });
    await waitFor(() => expect(pending).toHaveLength(3));
    await act(async () => answer(pending.splice(0), [shift("new")]));
    await waitFor(() => expect(result.current.shifts.map((s) => s.id)).toEqual(["new"]));
    expect(result.current.splitIds.has("split-1")).toBe(true);
    await act(async () => answer(oldWeek, [shift("old")]));
    expect(result.current.shifts.map((s) => s.id)).toEqual(["new"]);
  });

  it("reloads every minute and keeps the data when a load fails", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    const pending = heldFetch();
    const { result } = renderHook(() => useScheduleData(new Date(2025, 5, 4)));
    await vi.waitFor(() => expect(pending).toHaveLength(3));
    await act(async () => answer(pending.splice(0), [shift("a")]));
    await vi.waitFor(() => expect(result.current.shifts).toHaveLength(1));
    const errors = vi.spyOn(console, "error").mockImplementation(() => {});
    await act(async () => vi.advanceTimersByTime(60_000));
    await vi.waitFor(() => expect(pending).toHaveLength(3));
    await act(async () => {
      for (const p of pending.splice(0)) p.resolve({ error: "Database busy" }, 503);
    });
    expect(errors).toHaveBeenCalled();
    expect(result.current.shifts.map((s) => s.id)).toEqual(["a"]);
    errors.mockRestore();
  });

  it("asks every minute whether the lists changed, and keeps the same data when none did", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    const pending = heldFetch();
    const { result } = renderHook(() => useScheduleData(new Date(2025, 7, 4)));
    await vi.waitFor(() => expect(pending).toHaveLength(3));
    await act(async () => {
      for (const p of pending.splice(0)) {
        p.resolve(p.url.pathname === "/api/shifts" ? [shift("a")] : [], 200, `"${p.url.pathname}-1"`);
      }
    });
    await vi.waitFor(() => expect(result.current.shifts).toHaveLength(1));
    const shown = result.current;

    await act(async () => vi.advanceTimersByTime(60_000));
    await vi.waitFor(() => expect(pending).toHaveLength(3));
    expect(pending.map((p) => p.headers["If-None-Match"]).sort()).toEqual([
      '"/api/shifts-1"',
      '"/api/shifts/assignments-1"',
      '"/api/shifts/segments-1"',
    ]);
    await act(async () => {
      for (const p of pending.splice(0)) p.resolve(null, 304);
    });
    expect(result.current).toBe(shown);
  });
});
