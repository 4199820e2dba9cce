import { render, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { fakeFetch, jsonResponse } from "../../test/fakeHost";
import { SessionBootstrap, restoreSession } from "./SessionBootstrap";
import { sessionStore } from "./sessionStore";
import { signOut } from "./signOut";

afterEach(() => {
  vi.unstubAllGlobals();
  sessionStore.setState({ status: "loading" });
});

const sessionAnswer = { user_id: "u1", full_name: "Ada Lane", role: "scheduler", org_id: "o1" };

describe("session restore", () => {
  it("confirms the cookie session, then loads the permissions", async () => {
    sessionStore.setState({ status: "loading" });
    const fetchMock = fakeFetch(jsonResponse(200, sessionAnswer), jsonResponse(200, ["shifts.edit"]));
    render(<SessionBootstrap />);
    await waitFor(() => expect(sessionStore.getState().permissions).toEqual(["shifts.edit"]));
    expect(sessionStore.getState()).toMatchObject({
      status: "authed",
      token: null,
      userId: "u1",
      fullName: "Ada Lane",
      role: "scheduler",
      orgId: "o1",
    });
    expect(fetchMock.mock.calls.map(([url]) => url)).toEqual(["/api/auth/session", "/api/permissions/me"]);
  });

  it.each([
    ["the session call fails", [jsonResponse(401, { error: "No session" })]],
    ["the permissions call fails", [jsonResponse(200, sessionAnswer), jsonResponse(500, {})]],
  ])("ends anonymous when %s", async (_label, responses) => {
    sessionStore.setState({ status: "loading" });
    fakeFetch(...responses);
    await restoreSession();
    expect(sessionStore.getState().status).toBe("anon");
  });

  it("keeps the session loading while the service is away, and asks again once it answers", async () => {
    sessionStore.setState({ status: "loading" });
    vi.useFakeTimers();
    try {
      const fetchMock = fakeFetch(
        () => {
          throw new TypeError("Failed to fetch");
        },
        jsonResponse(200, { version: "1.1.7" }),
        jsonResponse(200, sessionAnswer),
        jsonResponse(200, []),
      );
      render(<SessionBootstrap />);
      await vi.advanceTimersByTimeAsync(0);
      expect(sessionStore.getState().status).toBe("loading");
      await vi.advanceTimersByTimeAsync(1_000);
      expect(sessionStore.getState()).toMatchObject({ status: "authed", userId: "u1" });
      expect(fetchMock.mock.calls.map(([url]) => url)).toEqual([
        "/api/auth/session",
        "/api/app-version",
        "/api/auth/session",
        "/api/permissions/me",
      ]);
    } finally {
      vi.useRealTimers();
    }
  });

  it("does nothing unless the status is loading", async () => {
    sessionStore.setState({ status: "authed" });
    const fetchMock = fakeFetch();
    await restoreSession();
    expect(fetchMock).not.toHaveBeenCalled();
  });

  it("ignores answers that arrive after it was torn down", async () => {
    sessionStore.setState({ status: "loading", userId: null });
    let answer!: (response: Response) => void;
    fakeFetch(() => new Promise<Response>((resolve) => (answer = resolve)));
    const { unmount } = render(<SessionBootstrap />);
    await waitFor(() => expect(answer).toBeDefined());
    unmount();
    answer(jsonResponse(200, sessionAnswer));
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(sessionStore.getState()).toMatchObject({ status: "loading", userId: null });
  });
});

describe("signOut", () => {
  it.each([
    ["the service accepts", () => new Response(null, { status: 204 })],
    ["the service fails", () => jsonResponse(500, {})],
    [
      "the network is down",
      () => {
        throw new TypeError("Failed to fetch");
      },
    ],
  ])("signs out locally when %s", async (_label, response) => {
    sessionStore.getState().setAuth("t", "u1", "A", "owner", "o1");
    const fetchMock = fakeFetch(response);
    await signOut();
    expect(sessionStore.getState()).toMatchObject({ status: "anon", token: null, userId: null });
    expect(fetchMock.mock.calls[0][0]).toBe("/api/auth/logout");
    expect((fetchMock.mock.calls[0][1] as RequestInit).method).toBe("POST");
  });
});
