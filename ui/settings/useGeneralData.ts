import { useCallback, useEffect, useRef, useState } from "react";
import {
  getOrgTimeZone,
  listLocations,
  listServiceTypes,
  listSkills,
  type Location,
  type ServiceType,
  type Skill,
} from "../core/reference";
import { sortSkills } from "./serviceTypes";

export interface GeneralData {
  types: ServiceType[];
  locations: Location[];
  skills: Skill[];
  orgZone: string;
}

const EMPTY: GeneralData = { types: [], locations: [], skills: [], orgZone: "UTC" };

/**
 * The four reads behind the General tab, run in parallel when the organisation
 * is known and again on `reload()`. A failed read keeps what each list held;
 * the newest reload wins.
 */
export function useGeneralData(orgId: string | null) {
  const [data, setData] = useState<GeneralData>(EMPTY);
  const generation = useRef(0);

  const reload = useCallback(async () => {
    const mine = ++generation.current;
    const [types, locations, skills, zone] = await Promise.allSettled([
      listServiceTypes(),
      listLocations(),
      listSkills(),
      getOrgTimeZone(),
    ]);
    if (mine !== generation.current) return;
    setData((held) => ({
      types: types.status === "fulfilled" ? types.value : held.types,
      locations: locations.status === "fulfilled" ? locations.value : held.locations,
      skills: skills.status === "fulfilled" ? sortSkills(skills.value) : held.skills,
      orgZone: zone.status === "fulfilled" ? zone.value || "UTC" : held.orgZone,
    }));
  }, []);

  useEffect(() => {
    if (orgId) void reload();
  }, [orgId, reload]);

  return { data, setData, reload };
}
