import { useEffect, useState } from "react";
import {
  getWorkSettings,
  listClients,
  listLocations,
  listServiceTypes,
  type Client,
  type Location,
  type ServiceType,
} from "../../core/reference";

export interface ShiftFormChoices {
  /** Active clients only: inactive ones cannot take new work. */
  clients: Client[];
  /** Active service types only. */
  serviceTypes: ServiceType[];
  locations: Location[];
  breaksEnabled: boolean;
}

/** The lists the shift forms choose from, loaded when the form is shown. A failed load leaves
 *  its list empty and is written to the console. */
export function useShiftFormChoices(): ShiftFormChoices {
  const [clients, setClients] = useState<Client[]>([]);
  const [serviceTypes, setServiceTypes] = useState<ServiceType[]>([]);
  const [locations, setLocations] = useState<Location[]>([]);
  const [breaksEnabled, setBreaksEnabled] = useState(false);

  useEffect(() => {
    let live = true;
    const log = (what: string) => (e: unknown) => console.error(`Failed to load ${what}`, e);
    listClients()
      .then((list) => live && setClients(list.filter((c) => c.active)))
      .catch(log("clients"));
    listServiceTypes()
      .then((list) => live && setServiceTypes(list.filter((t) => t.active)))
      .catch(log("service types"));
    listLocations()
      .then((list) => live && setLocations(list))
      .catch(log("locations"));
    getWorkSettings()
      .then((s) => live && setBreaksEnabled(s.breaks_enabled))
      .catch(log("work settings"));
    return () => {
      live = false;
    };
  }, []);

  return { clients, serviceTypes, locations, breaksEnabled };
}
