// A staff member's profile: facts, availability and clashes beside a week of their shifts.
import { Clock, Mail, Phone, TriangleAlert } from "lucide-react";
import { useCallback, useEffect, useMemo, useState } from "react";
import { useParams, useSearchParams } from "react-router";
import { errorText } from "../core/dialogs/errorText";
import { sessionStore } from "../core/stores/sessionStore";
import { listShiftsForStaff, type Shift } from "../scheduling/public";
import { getStaff, listAvailability, listClients, listConflicts, listServiceTypes } from "./api";
import { dayRow } from "./availability";
import { ConflictList } from "./ConflictList";
import { weekFromQuery } from "./conflicts";
import { Avatar, StatusBadge } from "./parts";
import { ProfileLayout, ProfileProblem, SideSection } from "./ProfileLayout";
import { joinNames } from "./profileWeek";
import type { AvailabilityWindow, Client, ServiceType, ShiftConflict, Staff } from "./types";

const BACK = { to: "/staff", label: " Back to staff" };

export default function StaffProfilePage() {
  const { id = "" } = useParams();
  const [query] = useSearchParams();
  const orgId = sessionStore((s) => s.orgId);
  const [person, setPerson] = useState<Staff | null>(null);
  const [problem, setProblem] = useState<string | null>(null);
  const [windows, setWindows] = useState<AvailabilityWindow[]>([]);
  const [conflicts, setConflicts] = useState<ShiftConflict[]>([]);
  const [clients, setClients] = useState<Client[]>([]);
  const [types, setTypes] = useState<ServiceType[]>([]);

  const loadConflicts = useCallback(() => {
    listConflicts(id).then(setConflicts, (e: unknown) => console.error("Failed to load clashes", e));
  }, [id]);

  useEffect(() => {
    if (!id) return;
    setPerson(null);
    setProblem(null);
    getStaff(id).then(setPerson, (e: unknown) => {
      console.error("Failed to load the staff member", e);
      setProblem(errorText(e, "This staff member couldn't be loaded."));
    });
    listAvailability(id).then(setWindows, (e: unknown) => console.error("Failed to load availability", e));
    loadConflicts();
  }, [id, loadConflicts]);

  useEffect(() => {
    if (!orgId) return;
    listClients().then(setClients, (e: unknown) => console.error("Failed to load clients", e));
    listServiceTypes().then(setTypes, (e: unknown) => console.error("Failed to load service types", e));
  }, [orgId]);

  const clientNames = useMemo(() => new Map(clients.map((c) => [c.id, c.full_name])), [clients]);
  const typeNames = useMemo(() => new Map(types.map((t) => [t.id, t.name])), [types]);
  const subtitleFor = useCallback(
    (shift: Shift) =>
      joinNames(
        shift.client_id ? clientNames.get(shift.client_id) : null,
        shift.service_type_id ? typeNames.get(shift.service_type_id) : null,
      ),
    [clientNames, typeNames],
  );
  const loadShifts = useCallback((from: string, to: string) => listShiftsForStaff(id, from, to), [id]);

  if (problem) return <ProfileProblem message={problem} back={BACK} />;
  if (!person) return <p className="p-6 text-sm text-gray-500 dark:text-gray-400">Loading…</p>;

  const cells = dayRow(windows);
  return (
    <ProfileLayout
      key={id + query.toString()}
      back={BACK}
      loadShifts={loadShifts}
      subtitleFor={subtitleFor}
      initialWeek={weekFromQuery(query.get("week"))}
      initialShiftId={query.get("shift")}
      onShiftsChanged={loadConflicts}
      side={(count) => (
        <>
          <div className="flex flex-col items-start gap-2">
            <Avatar name={person.full_name} size="lg" />
            <h1 className="text-lg font-semibold text-gray-900 dark:text-gray-100">{person.full_name}</h1>
            {person.employment_type && (
              <div className="text-sm text-gray-600 dark:text-gray-300">{person.employment_type}</div>
            )}
            <StatusBadge active={person.active} />
          </div>
          {(person.email || person.phone) && (
            <SideSection title="Contact">
              <div className="space-y-1 text-sm">
                {person.email && (
                  <div className="flex min-w-0 items-center gap-2" title={person.email}>
                    <Mail className="h-3.5 w-3.5 shrink-0 text-gray-500" aria-hidden="true" />
                    <span className="truncate">{person.email}</span>
                  </div>
                )}
                {person.phone && (
                  <div className="flex items-center gap-2">
                    <Phone className="h-3.5 w-3.5 shrink-0 text-gray-500" aria-hidden="true" />
                    {person.phone}
                  </div>
                )}
              </div>
            </SideSection>
          )}
          {person.skills.length > 0 && (
            <SideSection title="Skills">
              <div className="flex flex-wrap gap-1">
                {person.skills.map((skill) => (
                  <span
                    key={skill}
                    className="rounded-full bg-indigo-50 px-2 py-0.5 text-xs text-indigo-800 dark:bg-indigo-900/50 dark:text-indigo-100"
                  >
                    {skill}
                  </span>
                ))}
              </div>
            </SideSection>
          )}
          <SideSection title=" Availability" icon={<Clock className="h-3.5 w-3.5" aria-hidden="true" />}>
            {windows.length === 0 ? (
              <p className="text-sm text-gray-500 dark:text-gray-400">Not set</p>
            ) : (
              <ol className="flex gap-1" aria-label="Available days">
                {cells.map((cell) => (
                  <li
                    key={cell.name}
                    title={cell.name}
                    aria-label={`${cell.name}: ${cell.lit ? "available" : "not available"}`}
                    className={`flex h-7 w-7 items-center justify-center rounded-md text-xs font-semibold ${
                      cell.lit
                        ? "bg-green-600 text-white dark:bg-green-500 dark:text-gray-950"
                        : "bg-gray-100 text-gray-500 dark:bg-gray-800 dark:text-gray-400"
                    }`}
                  >
                    {cell.letter}
                  </li>
                ))}
              </ol>
            )}
          </SideSection>
          {conflicts.length > 0 && (
            <SideSection
              title=" Clashes"
              icon={<TriangleAlert className="h-3.5 w-3.5 text-amber-600" aria-hidden="true" />}
            >
              <ConflictList staffId={person.id} conflicts={conflicts} />
            </SideSection>
          )}
          <SideSection title="This week">
            <div className="text-3xl font-semibold text-gray-900 tabular-nums dark:text-gray-100">
              {count}
            </div>
            <div className="text-sm text-gray-600 dark:text-gray-300">scheduled shifts</div>
          </SideSection>
        </>
      )}
    />
  );
}
