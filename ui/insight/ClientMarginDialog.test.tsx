import { render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeService } from "../core/frame/testing/fakeService";
import { clearCachedAnswers } from "../core/transport";
import { ClientMarginDialog } from "./ClientMarginDialog";
import type { ClientMargin } from "./types";

const saveTextFile = vi.fn();
vi.mock("../core/download", () => ({ saveTextFile: (...args: unknown[]) => saveTextFile(...args) }));

const client = (id: string | null, name: string | null, revenue: number, cost: number): ClientMargin => ({
  client_id: id,
  client_name: name,
  visit_count: 2,
  hours: 4,
  revenue,
  cost,
  margin: revenue - cost,
});

beforeEach(() => {
  clearCachedAnswers();
  saveTextFile.mockReset();
});

describe("margin by client", () => {
  it("lists losses first in red, opens a client into its visits and exports the list", async () => {
    const service = installFakeService({
      "GET /api/financial/margin": (request) =>
        request.path.includes("client_id=c2")
          ? [
              {
                shift_id: "s1",
                start_at: "2026-03-02T14:00:00Z",
                end_at: "2026-03-02T16:00:00Z",
                service_type_name: "Home care",
                staff_names: "Ann Lee",
                hours: 2,
                revenue: 40,
                cost: 70,
                margin: -30,
              },
            ]
          : [
              client("c1", "Harbour Homes", 500, 300),
              client("c2", "Oak Lodge", 100, 160),
              client(null, null, 50, 20),
            ],
    });
    render(
      <ClientMarginDialog
        range={{ from: "2026-03-01T00:00:00.000Z", to: "2026-03-31T23:59:59.000Z" }}
        dates={{ from: "2026-03-01", to: "2026-03-31" }}
        zone="UTC"
        onClose={() => {}}
      />,
    );
    const dialog = await screen.findByRole("dialog", { name: "Margin by client" });
    const table = await within(dialog).findByRole("table");
    const rows = within(table).getAllByRole("row").slice(1);
    expect(rows.map((r) => (r as HTMLTableRowElement).cells[0].textContent)).toEqual([
      "Oak Lodge",
      "No client",
      "Harbour Homes",
    ]);
    expect(within(rows[0]).getByText("-$60")).toHaveClass("text-red-700");

    await userEvent.click(within(dialog).getByRole("button", { name: "Oak Lodge" }));
    expect(await within(dialog).findByText("Ann Lee")).toBeInTheDocument();
    expect(service.calls("GET /api/financial/margin").at(-1)?.path).toBe(
      "/api/financial/margin?from=2026-03-01T00%3A00%3A00.000Z&to=2026-03-31T23%3A59%3A59.000Z&client_id=c2",
    );

    await userEvent.click(within(dialog).getByRole("button", { name: "Export CSV" }));
    expect(saveTextFile).toHaveBeenCalledWith(
      '"Client","Visits","Hours","Revenue","Cost","Margin"\n' +
        '"Oak Lodge","2","4.00","100.00","160.00","-60.00"\n' +
        '"No client","2","4.00","50.00","20.00","30.00"\n' +
        '"Harbour Homes","2","4.00","500.00","300.00","200.00"',
      "client-margin-2026-03-01_to_2026-03-31.csv",
      "text/csv",
    );
  });
});
