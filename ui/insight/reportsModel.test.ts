import { describe, expect, it } from "vitest";
import { csvText } from "../core/csv";
import {
  backtestSentence,
  basedOnCell,
  csvFileName,
  csvHeader,
  gapCell,
  offeredReports,
  reportCsvRows,
  reportTable,
  signedGap,
  trendCell,
  type LoadedReport,
} from "./reportsModel";
import type { StaffingForecast, VarianceRow } from "./types";

describe("which reports are offered", () => {
  it.each([
    [true, ["staff_hours", "client_visits", "unfilled", "roster", "variance", "client_demand"]],
    [false, ["staff_hours", "unfilled", "roster", "variance", "staffing_demand"]],
  ])("with client tracking %s", (clientsEnabled, expected) => {
    expect(offeredReports(clientsEnabled).map((r) => r.id)).toEqual(expected);
  });
});

describe("forecast cells", () => {
  it.each([
    ["exactly half a person over rounds up", 3, 2.5, 2, { text: "1 over", tone: "amber" }],
    ["half a person short is ok", 2, 2.5, 2, { text: "ok" }],
    ["0.6 short is one short", 2, 2.6, 2, { text: "1 short", tone: "red" }],
    ["two over", 5, 3, 4, { text: "2 over", tone: "amber" }],
    ["no history is a grey dash", 4, 0, 0, { text: "—", tone: "grey" }],
  ])("gap: %s", (_label, rostered, forecast, weeks, expected) => {
    expect(gapCell(rostered, forecast, weeks)).toEqual(expected);
  });

  it.each([
    ["over", 4, 2, "+2"],
    ["even", 2, 2.4, "0"],
    ["short, with an ASCII minus", 1, 2, "-1"],
  ])("the CSV gap when %s", (_label, rostered, forecast, expected) => {
    expect(signedGap(rostered, forecast)).toBe(expected);
  });

  it.each([
    ["no history", 0, "no history", false],
    ["one week is thin", 1, "1 wk · thin", true],
    ["two weeks is thin", 2, "2 wks · thin", true],
    ["three weeks is enough", 3, "3 wks", false],
  ])("based on %s", (_label, weeks, text, thin) => {
    const parts = basedOnCell(weeks, 3);
    expect(parts.map((p) => p.text).join("")).toBe(text);
    expect(parts.some((p) => p.tone === "amber")).toBe(thin);
  });

  it.each([
    ["up", "↑ rising", "green"],
    ["down", "↓ falling", "orange"],
    ["flat", "→ steady", "grey"],
  ] as const)("trend %s", (trend, text, tone) => {
    expect(trendCell(trend)).toEqual({ text, tone });
  });
});

describe("file names", () => {
  it.each([
    ["one day", "2026-03-02", "2026-03-02", "staff-hours-2026-03-02.csv"],
    ["a range", "2026-03-01", "2026-03-31", "staff-hours-2026-03-01_to_2026-03-31.csv"],
  ])("%s", (_label, from, to, expected) => {
    expect(csvFileName("staff_hours", from, to)).toBe(expected);
  });
});

const variance = (over: Partial<VarianceRow>): VarianceRow => ({
  start_at: "2026-03-02T14:00:00Z",
  end_at: "2026-03-02T16:00:00Z",
  actual_start_at: "2026-03-02T14:00:00Z",
  actual_end_at: "2026-03-02T16:25:00Z",
  client_name: "Acme",
  staff_names: "Ann Lee",
  scheduled_hours: 2,
  ...over,
});

describe("variance rows", () => {
  const zone = "America/New_York";
  it.each([
    ["a long shift", {}, ["2.42 hrs", "Long (+25m)"], ["2.42", 25, "Long"]],
    [
      "on time within ten minutes",
      { actual_end_at: "2026-03-02T16:08:00Z" },
      ["2.13 hrs", "On time (+8m)"],
      ["2.13", 8, "On time"],
    ],
    [
      "a short shift",
      { actual_end_at: "2026-03-02T15:00:00Z" },
      ["1.00 hrs", "Short (−1h)"],
      ["1.00", -60, "Short"],
    ],
    ["clocked in, never out", { actual_end_at: null }, ["—", "No clock-out"], [null, null, "No clock-out"]],
    ["never clocked in", { actual_start_at: null, actual_end_at: null }, ["—", "—"], [null, null, "none"]],
  ])("%s", (_label, over, screen, csv) => {
    const report: LoadedReport = { type: "variance", rows: [variance(over)] };
    const table = reportTable(report, "2026-03-01", "2026-03-31", zone);
    expect(table.rows[0].slice(5).map((cell) => cell[0].text)).toEqual(screen);
    expect(reportCsvRows("variance", report, zone)?.[0].slice(5)).toEqual(csv);
  });

  it("shows dates and times in the organisation's zone", () => {
    const report: LoadedReport = { type: "variance", rows: [variance({})] };
    const table = reportTable(report, "2026-03-01", "2026-03-31", zone);
    expect(table.subtitle).toBe("2026-03-01 – 2026-03-31 · worked vs scheduled, ±10 min tolerance");
    expect(table.rows[0][0][0].text).toBe("Mon Mar 2");
    expect(table.rows[0][1][0].text).toBe("9:00 AM – 11:00 AM");
    expect(reportCsvRows("variance", report, zone)?.[0].slice(0, 2)).toEqual([
      "2026-03-02",
      "9:00 AM – 11:00 AM",
    ]);
  });
});

describe("report tables", () => {
  it("totals staff hours", () => {
    const report: LoadedReport = {
      type: "staff_hours",
      rows: [
        { full_name: "Ann", shift_count: 2, total_hours: 7.5 },
        { full_name: "Bo", shift_count: 1, total_hours: 0.25 },
      ],
    };
    const table = reportTable(report, "2026-03-01", "2026-03-31", "UTC");
    expect(table.rows[1].map((c) => c[0].text)).toEqual(["Bo", "1", "0.25 hrs"]);
    expect(table.totals).toEqual(["Total", "3", "7.75 hrs"]);
  });

  it("reads a forecast day as a calendar date and names a missing location", () => {
    const forecast: StaffingForecast = {
      lookback_weeks: 8,
      min_confident_weeks: 3,
      rows: [
        {
          day: "2026-03-02",
          location_name: null,
          forecast_staff: 2.46,
          rostered_staff: 1,
          forecast_hours: 16.04,
          rostered_hours: 8,
          sample_weeks: 2,
        },
      ],
    };
    const report: LoadedReport = { type: "staffing_demand", forecast };
    const table = reportTable(report, "2026-03-02", "2026-03-29", "Pacific/Honolulu");
    expect(table.note).toBe(
      "Based on the last 8 weeks. Each day is the average of that weekday over the lookback, per location. No seasonality or holiday adjustment — treat it as a starting point, not a target.",
    );
    expect(table.rows[0].map((cell) => cell.map((p) => p.text).join(""))).toEqual([
      "Mon Mar 2",
      "No location",
      "2.5",
      "1",
      "1 short",
      "16.0 hrs",
      "8.0 hrs",
      "2 wks · thin",
    ]);
    expect(csvText(csvHeader("staffing_demand"), reportCsvRows("staffing_demand", report, "UTC") ?? [])).toBe(
      '"Date","Location","Forecast Staff","Rostered Staff","Gap","Forecast Hours","Rostered Hours","Weeks Sampled"\n' +
        '"2026-03-02","No location","2.5","1","-1","16.0","8.0","2"',
    );
  });
});

describe("what the export holds", () => {
  const staff: LoadedReport = {
    type: "staff_hours",
    rows: [{ full_name: 'Ann "A" Lee', shift_count: 2, total_hours: 7.5 }],
  };

  it("writes the loaded rows of the chosen type, quotes doubled", () => {
    expect(csvText(csvHeader("staff_hours"), reportCsvRows("staff_hours", staff, "UTC") ?? [])).toBe(
      '"Name","Shifts","Total Hours"\n"Ann ""A"" Lee","2","7.50"',
    );
  });

  it("gives a header alone for a report type with nothing loaded", () => {
    expect(reportCsvRows("roster", staff, "UTC")).toEqual([]);
  });

  it("gives no file for a forecast that has not run", () => {
    expect(reportCsvRows("client_demand", staff, "UTC")).toBeNull();
  });

  it("writes a roster's missing names as empty cells and neutralises a formula in a name", () => {
    const roster: LoadedReport = {
      type: "roster",
      rows: [
        {
          start_at: "2026-03-02T09:00:00Z",
          end_at: "2026-03-02T17:00:00Z",
          status: "published",
          client_name: "=cmd()",
          service_type_name: null,
          location_name: null,
          staff_names: null,
        },
      ],
    };
    expect(csvText(csvHeader("roster"), reportCsvRows("roster", roster, "UTC") ?? []).split("\n")[1]).toBe(
      '"2026-03-02","9:00 AM","5:00 PM","published","\'=cmd()","","",""',
    );
  });
});

describe("forecast accuracy", () => {
  it.each([
    [
      "a measured forecast",
      {
        weeks: [1, 2, 3, 4].map((i) => ({ week_start: `2026-02-0${i}`, forecast: 10, actual: 11 })),
        mean_abs_error: 1,
        mean_abs_pct_error: 9.6,
      },
      "Over the last 4 weeks this forecast was off by 10% on average",
    ],
    ["no measure", { weeks: [], mean_abs_error: null, mean_abs_pct_error: null }, null],
    ["none sent", null, null],
  ])("%s", (_label, backtest, expected) => {
    expect(backtestSentence(backtest)).toBe(expected);
  });
});
