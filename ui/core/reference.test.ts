import { afterEach, describe, expect, it, vi } from "vitest";
import { fakeFetch, jsonResponse } from "../test/fakeHost";
import {
  featureFlags,
  getClient,
  getOrgTimeZone,
  getStaff,
  getWorkSettings,
  listClients,
  listLocations,
  listServiceTypes,
  listSkills,
  listStaff,
  serviceTypeColor,
} from "./reference";

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  featureFlags.setState({ clientsEnabled: true, loaded: false });
});

describe("reference reads", () => {
  it.each([
    ["staff", () => listStaff(), "/api/staff"],
    [
      "one staff member",
      () => getStaff("3f1c2a9e-0000-4000-8000-000000000001"),
      "/api/staff/3f1c2a9e-0000-4000-8000-000000000001",
    ],
    ["clients", () => listClients(), "/api/clients"],
    ["one client", () => getClient("c1"), "/api/clients/c1"],
    ["locations", () => listLocations(), "/api/locations"],
    ["service types", () => listServiceTypes(), "/api/service-types"],
    ["skills", () => listSkills(), "/api/skills"],
    ["the organisation zone", () => getOrgTimeZone(), "/api/settings/timezone"],
    ["work settings", () => getWorkSettings(), "/api/settings/work-settings"],
  ])("read %s with a GET of its path", async (_label, read, path) => {
    const fetchMock = fakeFetch(jsonResponse(200, []));
    await read();
    expect(fetchMock).toHaveBeenCalledWith(path, expect.objectContaining({ method: "GET" }));
  });

  it("keeps an identifier with a slash inside one path segment", async () => {
    const fetchMock = fakeFetch(jsonResponse(200, {}));
    await getStaff("a/../b");
    expect(fetchMock.mock.calls[0][0]).toBe("/api/staff/a%2F..%2Fb");
  });

  it.each([
    ["its own colour", { color: "#12AB34" }, "#12AB34"],
    ["the default without one", { color: null }, "#B0AEB5"],
  ])("draws a service type in %s", (_label, type, expected) => {
    expect(serviceTypeColor(type)).toBe(expected);
  });
});

describe("featureFlags", () => {
  it("starts with clients shown and not loaded, then takes the service's switch", async () => {
    expect(featureFlags.getState()).toMatchObject({ clientsEnabled: true, loaded: false });
    fakeFetch(jsonResponse(200, { clients_enabled: false }));
    await featureFlags.getState().fetch();
    expect(featureFlags.getState()).toMatchObject({ clientsEnabled: false, loaded: true });
  });

  it("swallows a failed read and leaves the switches as they were", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    fakeFetch(jsonResponse(500, { error: "down" }));
    await expect(featureFlags.getState().fetch()).resolves.toBeUndefined();
    expect(featureFlags.getState()).toMatchObject({ clientsEnabled: true, loaded: false });
  });

  it("stores the client switch and trusts the answer over the request", async () => {
    const fetchMock = fakeFetch(jsonResponse(200, { clients_enabled: true }));
    await featureFlags.getState().setClientsEnabled(false);
    const [url, init] = fetchMock.mock.calls[0];
    expect(url).toBe("/api/settings/features");
    expect(init).toMatchObject({ method: "PUT", body: '{"clients_enabled":false}' });
    expect(featureFlags.getState()).toMatchObject({ clientsEnabled: true, loaded: true });
  });

  it("lets a failed change reach the settings screen", async () => {
    fakeFetch(jsonResponse(403, { error: "Not allowed" }));
    await expect(featureFlags.getState().setClientsEnabled(false)).rejects.toThrow("Not allowed");
    expect(featureFlags.getState().clientsEnabled).toBe(true);
  });
});
