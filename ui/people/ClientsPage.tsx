// The client directory: search and a status filter over the organisation's clients, and the
// editor for details and client-specific billing rates.
import { Pencil, Plus } from "lucide-react";
import { useCallback, useEffect, useMemo, useState } from "react";
import { Link } from "react-router";
import { sessionStore } from "../core/stores/sessionStore";
import { listClients } from "./api";
import { ClientEditor } from "./ClientEditor";
import {
  clientFilterNarrowed,
  countLabel,
  filterClients,
  INITIAL_CLIENT_FILTER,
  toggleStatus,
  type ClientFilter,
} from "./directory";
import {
  Avatar,
  cellClass,
  ClearButton,
  headCellClass,
  PageHeader,
  primaryButton,
  rowButton,
  rowClass,
  SearchBox,
  StatusBadge,
  StatusChips,
  tableClass,
} from "./parts";
import type { Client } from "./types";

export default function ClientsPage() {
  const orgId = sessionStore((s) => s.orgId);
  const [clients, setClients] = useState<Client[]>([]);
  const [filter, setFilter] = useState<ClientFilter>(INITIAL_CLIENT_FILTER);
  const [editing, setEditing] = useState<Client | "new" | null>(null);

  const reload = useCallback(async () => {
    if (!orgId) return;
    try {
      setClients(await listClients());
    } catch (error) {
      console.error("Failed to load clients", error);
    }
  }, [orgId]);

  useEffect(() => {
    void reload();
  }, [reload]);

  const shown = useMemo(() => filterClients(clients, filter), [clients, filter]);

  return (
    <div className="flex h-full min-h-0 flex-col">
      <PageHeader
        title="Clients"
        action={
          <button type="button" className={primaryButton} onClick={() => setEditing("new")}>
            <Plus className="h-4 w-4" aria-hidden="true" />
            Add Client
          </button>
        }
      />
      <div className="flex flex-wrap items-center gap-2 px-6 pb-3">
        <SearchBox
          value={filter.search}
          onChange={(search) => setFilter((f) => ({ ...f, search }))}
          placeholder="Search clients…"
        />
        <StatusChips
          statuses={filter.statuses}
          onToggle={(s) => setFilter((f) => ({ ...f, statuses: toggleStatus(f.statuses, s) }))}
        />
        {clientFilterNarrowed(filter) && <ClearButton onClick={() => setFilter(INITIAL_CLIENT_FILTER)} />}
        <span className="ml-auto text-sm text-gray-600 dark:text-gray-300" aria-live="polite">
          {countLabel(shown.length, "client")}
        </span>
      </div>
      <div className="min-h-0 flex-1 overflow-auto px-6 pb-6">
        <table className={tableClass + " table-fixed"}>
          <thead className="sticky top-0 z-10 bg-white dark:bg-gray-900">
            <tr>
              <th className={headCellClass + " w-[22%]"}>Name</th>
              <th className={headCellClass + " w-[22%]"}>Contact</th>
              <th className={headCellClass + " w-[22%]"}>Address</th>
              <th className={headCellClass}>Notes</th>
              <th className={headCellClass + " w-24"}>Status</th>
              <th className={headCellClass + " w-20"}>
                <span className="sr-only">Actions</span>
              </th>
            </tr>
          </thead>
          <tbody>
            {shown.length === 0 ? (
              <tr>
                <td colSpan={6} className="px-3 py-10 text-center text-gray-500 dark:text-gray-400">
                  No clients found
                </td>
              </tr>
            ) : (
              shown.map((client, index) => (
                <tr key={client.id} className={rowClass(index, client.active)}>
                  <td className={cellClass}>
                    <Link
                      to={`/clients/${encodeURIComponent(client.id)}`}
                      className="flex min-w-0 items-center gap-2 font-medium text-gray-900 hover:text-blue-700 dark:text-gray-100 dark:hover:text-blue-300"
                    >
                      <Avatar name={client.full_name} tone="teal" />
                      <span className="truncate">{client.full_name}</span>
                    </Link>
                  </td>
                  <td className={cellClass}>
                    <div className="truncate text-gray-800 dark:text-gray-200">{client.email || "—"}</div>
                    {client.phone && (
                      <div className="text-xs text-gray-500 dark:text-gray-400">{client.phone}</div>
                    )}
                  </td>
                  <td className={cellClass}>
                    <div className="truncate" title={client.address ?? undefined}>
                      {client.address || "—"}
                    </div>
                  </td>
                  <td className={cellClass}>
                    <div
                      className="truncate text-gray-600 dark:text-gray-300"
                      title={client.notes ?? undefined}
                    >
                      {client.notes || "—"}
                    </div>
                  </td>
                  <td className={cellClass}>
                    <StatusBadge active={client.active} />
                  </td>
                  <td className={cellClass + " text-right"}>
                    <button type="button" className={rowButton} onClick={() => setEditing(client)}>
                      <Pencil className="h-3.5 w-3.5" aria-hidden="true" />
                      Edit
                    </button>
                  </td>
                </tr>
              ))
            )}
          </tbody>
        </table>
      </div>
      {editing !== null && (
        <ClientEditor
          client={editing === "new" ? null : editing}
          onClose={() => setEditing(null)}
          onSaved={() => void reload()}
        />
      )}
    </div>
  );
}
