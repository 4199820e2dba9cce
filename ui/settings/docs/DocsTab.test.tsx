import { screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { renderAt } from "../../core/frame/testing/renderRoute";
import SettingsPage from "../SettingsPage";
import { settingsService, signIn } from "../testing/settingsService";
import { DOC_SECTIONS } from "./content";
import { effectClass } from "./DocsTab";

beforeEach(() => signIn("owner"));
afterEach(() => vi.unstubAllGlobals());

const cardButton = (title: string) => screen.getByRole("button", { name: new RegExp(`^${title}`) });

describe("the Docs tab", () => {
  it("opens with every card expanded; collapsing one shows its summary under the title", async () => {
    settingsService();
    const user = userEvent.setup();
    renderAt("/settings?tab=docs", <SettingsPage />);
    expect(screen.getByRole("heading", { name: "System documentation" })).toBeInTheDocument();
    const headers = screen.getAllByRole("button", { expanded: true });
    expect(headers).toHaveLength(DOC_SECTIONS.length);
    expect(headers[0]).toHaveTextContent("Demand forecasting");

    const breaks = DOC_SECTIONS.find((section) => section.title === "Break tracking")!;
    await user.click(cardButton("Break tracking"));
    expect(cardButton("Break tracking")).toHaveAttribute("aria-expanded", "false");
    expect(cardButton("Break tracking")).toHaveTextContent(breaks.summary);
    expect(screen.queryByText(/Breaks are paid and not deducted/)).not.toBeInTheDocument();
  });

  it("opens a search from the address: matching cards open with marks, the others hide", async () => {
    settingsService();
    renderAt("/settings?tab=docs&q=GRACE", <SettingsPage />);
    expect(screen.getByLabelText("Search the docs")).toHaveValue("GRACE");
    const late = cardButton("Late vs missed shifts").closest("article")!;
    expect(
      within(late).getAllByText(
        (_, node) => node?.tagName === "MARK" && /^grace$/i.test(node.textContent ?? ""),
      ).length,
    ).toBeGreaterThan(0);
    expect(screen.queryByRole("button", { name: /^Break tracking/ })).not.toBeInTheDocument();
    expect(screen.queryByRole("button", { name: /^Demand forecasting/ })).not.toBeInTheDocument();
    expect(screen.getByRole("status")).toHaveTextContent(/sections? match/);
  });

  it("keeps the typed query in the address and says when nothing matches", async () => {
    settingsService();
    const user = userEvent.setup();
    renderAt("/settings?tab=docs", <SettingsPage />);
    await user.type(screen.getByLabelText("Search the docs"), "−200 conflict");
    await waitFor(() =>
      expect(screen.getByTestId("location")).toHaveTextContent("/settings?tab=docs&q=%E2%88%92200+conflict"),
    );
    expect(screen.getAllByRole("article")).toHaveLength(1);
    expect(screen.getByRole("article")).toHaveTextContent("Staff recommendation algorithm");
    await user.clear(screen.getByLabelText("Search the docs"));
    await user.type(screen.getByLabelText("Search the docs"), "grace zebra");
    expect(screen.getByRole("status")).toHaveTextContent("No sections match “grace zebra”");
    expect(screen.queryAllByRole("article")).toHaveLength(0);
  });
});

describe("effectClass", () => {
  it.each([
    ["a plus is green", "+35", "text-green-700"],
    ["the minus sign is red", "−25", "text-red-700"],
    ["zero is grey", "0", "text-gray-600"],
    ["a hyphen is not the minus sign", "-25", "text-gray-600"],
  ])("%s", (_label, effect, expected) => {
    expect(effectClass(effect)).toContain(expected);
  });
});
