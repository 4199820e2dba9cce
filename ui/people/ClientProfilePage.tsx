// A client's profile: contact and notes beside a week of their visits.
import { FileText, Mail, MapPin, Phone } from "lucide-react";
import { useCallback, useEffect, useMemo, useState } from "react";
import { useParams } from "react-router";
import { errorText } from "../core/dialogs/errorText";
import { listShiftsForClient, type Shift } from "../scheduling/public";
import { getClient, listServiceTypes } from "./api";
import { Avatar, StatusBadge } from "./parts";
import { ProfileLayout, ProfileProblem, SideSection } from "./ProfileLayout";
import type { Client, ServiceType } from "./types";

const BACK = { to: "/clients", label: " Back to clients" };

export default function ClientProfilePage() {
  const { id = "" } = useParams();
  const [client, setClient] = useState<Client | null>(null);
  const [problem, setProblem] = useState<string | null>(null);
  const [types, setTypes] = useState<ServiceType[]>([]);

  useEffect(() => {
    if (!id) return;
    setClient(null);
    setProblem(null);
    getClient(id).then(setClient, (e: unknown) => {
      console.error("Failed to load the client", e);
      setProblem(errorText(e, "This client couldn't be loaded."));
    });
    listServiceTypes().then(setTypes, (e: unknown) => console.error("Failed to load service types", e));
  }, [id]);

  const typeNames = useMemo(() => new Map(types.map((t) => [t.id, t.name])), [types]);
  const subtitleFor = useCallback(
    (shift: Shift) => (shift.service_type_id ? (typeNames.get(shift.service_type_id) ?? null) : null),
    [typeNames],
  );
  const loadShifts = useCallback((from: string, to: string) => listShiftsForClient(id, from, to), [id]);

  if (problem) return <ProfileProblem message={problem} back={BACK} />;
  if (!client) return <p className="p-6 text-sm text-gray-500 dark:text-gray-400">Loading…</p>;

  return (
    <ProfileLayout
      key={id}
      back={BACK}
      loadShifts={loadShifts}
      subtitleFor={subtitleFor}
      side={(count) => (
        <>
          <div className="flex flex-col items-start gap-2">
            <Avatar name={client.full_name} tone="teal" size="lg" />
            <h1 className="text-lg font-semibold text-gray-900 dark:text-gray-100">{client.full_name}</h1>
            <StatusBadge active={client.active} />
          </div>
          {(client.email || client.phone || client.address) && (
            <SideSection title="Contact">
              <div className="space-y-1 text-sm">
                {client.email && (
                  <div className="flex min-w-0 items-center gap-2" title={client.email}>
                    <Mail className="h-3.5 w-3.5 shrink-0 text-gray-500" aria-hidden="true" />
                    <span className="truncate">{client.email}</span>
                  </div>
                )}
                {client.phone && (
                  <div className="flex items-center gap-2">
                    <Phone className="h-3.5 w-3.5 shrink-0 text-gray-500" aria-hidden="true" />
                    {client.phone}
                  </div>
                )}
                {client.address && (
                  <div className="flex items-start gap-2">
                    <MapPin className="mt-0.5 h-3.5 w-3.5 shrink-0 text-gray-500" aria-hidden="true" />
                    {client.address}
                  </div>
                )}
              </div>
            </SideSection>
          )}
          {client.notes && (
            <SideSection title=" Notes" icon={<FileText className="h-3.5 w-3.5" aria-hidden="true" />}>
              <p className="text-sm whitespace-pre-wrap text-gray-700 dark:text-gray-200">{client.notes}</p>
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
