import { describe, expect, it } from "vitest";
import { dollars, groupRates, latestDefault, localDate, rateProblem } from "./rates";
import { catalogueIds, filterSkills, sortSkills } from "./skills";
import type { BillingRate } from "./types";

describe("rateProblem", () => {
  it.each<[string, string, string, string, unknown]>([
    ["no choice", "", "20", "2025-01-01", { problem: "Select a skill" }],
    ["empty amount", "s", "", "2025-01-01", { problem: "Enter a valid rate" }],
    ["words", "s", "abc", "2025-01-01", { problem: "Enter a valid rate" }],
    ["below zero", "s", "-1", "2025-01-01", { problem: "Enter a valid rate" }],
    ["trailing text", "s", "12abc", "2025-01-01", { problem: "Enter a valid rate" }],
    ["no date", "s", "12.5", "", { problem: "Effective date is required" }],
    ["zero is a rate", "s", "0", "2025-01-01", { rate: 0 }],
    ["a decimal", "s", " 22.75 ", "2025-01-01", { rate: 22.75 }],
  ])("%s", (_label, choice, amount, date, expected) => {
    expect(rateProblem(choice, amount, date, "Select a skill")).toEqual(expected);
  });
});

describe("rate lists", () => {
  it("groups by name in the order each first occurs", () => {
    const rates = [
      { id: "1", skill_name: "Driving" },
      { id: "2", skill_name: "CPR" },
      { id: "3", skill_name: "Driving" },
    ];
    expect(groupRates(rates, (r) => r.skill_name).map((g) => [g.name, g.rates.map((r) => r.id)])).toEqual([
      ["Driving", ["1", "3"]],
      ["CPR", ["2"]],
    ]);
    expect(dollars(25)).toBe("$25.00");
    expect(dollars(19.999)).toBe("$20.00");
  });

  it("shows the organisation default with the latest date, even a future one", () => {
    const rate = (id: string, client_id: string | null, type: string, date: string): BillingRate => ({
      id,
      client_id,
      service_type_id: type,
      service_type_name: type,
      rate: 1,
      effective_date: date,
    });
    const rates = [
      rate("old", null, "care", "2024-01-01"),
      rate("future", null, "care", "2030-01-01"),
      rate("client", "c1", "care", "2040-01-01"),
      rate("other", null, "meds", "2050-01-01"),
    ];
    expect(latestDefault(rates, "care")?.id).toBe("future");
    expect(latestDefault(rates, "none")).toBeNull();
  });

  it("gives today's local date", () => {
    expect(localDate(new Date(2025, 0, 5, 23, 59))).toBe("2025-01-05");
  });
});

describe("skill catalogue", () => {
  const catalogue = sortSkills([
    { id: "3", name: "forklift" },
    { id: "1", name: "CPR" },
    { id: "2", name: "Driving" },
  ]);
  it("sorts in locale order and filters by case-insensitive substring", () => {
    expect(catalogue.map((s) => s.name)).toEqual(["CPR", "Driving", "forklift"]);
    expect(filterSkills(catalogue, "RI").map((s) => s.id)).toEqual(["2"]);
  });
  it("drops the names the catalogue lacks", () => {
    expect(catalogueIds(catalogue, ["Driving", "Welding"])).toEqual(["2"]);
  });
});
