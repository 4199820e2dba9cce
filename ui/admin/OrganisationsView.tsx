import { useCallback, useEffect, useState } from "react";
import { errorText } from "../core/dialogs/errorText";
import { listOrgs, reactivateOrg, suspendOrg, type AdminOrg } from "./api";
import {
  ErrorBox,
  ViewHeading,
  cellClass,
  headCellClass,
  localDate,
  panelClass,
  secondaryButton,
  tableClass,
} from "./parts";

export function OrganisationsView() {
  const [orgs, setOrgs] = useState<AdminOrg[] | null>(null);
  const [loading, setLoading] = useState(true);
  const [error, setError] = useState<string | null>(null);
  const [busyId, setBusyId] = useState<string | null>(null);

  const load = useCallback(async () => {
    setLoading(true);
    setError(null);
    try {
      setOrgs(await listOrgs());
    } catch (failure) {
      setError(errorText(failure, "Failed to load"));
    } finally {
      setLoading(false);
    }
  }, []);

  useEffect(() => {
    void load();
  }, [load]);

  async function act(org: AdminOrg) {
    setBusyId(org.id);
    setError(null);
    try {
      await (org.active ? suspendOrg(org.id) : reactivateOrg(org.id));
      setOrgs(await listOrgs());
    } catch (failure) {
      setError(errorText(failure, "Action failed"));
    } finally {
      setBusyId(null);
    }
  }

  return (
    <section className={panelClass}>
      <ViewHeading title="Organisations">
        <button type="button" className={secondaryButton} onClick={() => void load()}>
          Refresh
        </button>
      </ViewHeading>
      {error !== null && <ErrorBox>{error}</ErrorBox>}
      {loading && orgs === null ? (
        <p className="py-6 text-sm text-gray-500 dark:text-gray-400">Loading…</p>
      ) : orgs !== null && orgs.length === 0 ? (
        <p className="py-6 text-sm text-gray-500 dark:text-gray-400">No organisations yet</p>
      ) : orgs !== null ? (
        <div className="mt-2 overflow-x-auto">
          <table className={tableClass}>
            <thead>
              <tr>
                {["Organisation", "Created", "Users", "Staff", "Status", "Action"].map((h) => (
                  <th key={h} className={headCellClass} scope="col">
                    {h}
                  </th>
                ))}
              </tr>
            </thead>
            <tbody>
              {orgs.map((org) => (
                <tr key={org.id}>
                  <td className={`${cellClass} font-medium text-gray-900 dark:text-white`}>{org.name}</td>
                  <td className={cellClass}>{localDate(org.created_at)}</td>
                  <td className={cellClass}>{org.user_count}</td>
                  <td className={cellClass}>{org.staff_count}</td>
                  <td className={cellClass}>
                    <span
                      className={
                        org.active
                          ? "rounded-full bg-emerald-100 px-2 py-0.5 text-xs font-semibold text-emerald-700 dark:bg-emerald-500/15 dark:text-emerald-300"
                          : "rounded-full bg-red-100 px-2 py-0.5 text-xs font-semibold text-red-700 dark:bg-red-500/15 dark:text-red-300"
                      }
                    >
                      {org.active ? "Active" : "Suspended"}
                    </span>
                  </td>
                  <td className={cellClass}>
                    <button
                      type="button"
                      disabled={busyId === org.id}
                      aria-label={
                        busyId === org.id ? undefined : `${org.active ? "Suspend" : "Reactivate"} ${org.name}`
                      }
                      onClick={() => void act(org)}
                      className={
                        org.active
                          ? "rounded-lg bg-red-700 px-3 py-1 text-xs font-semibold text-white hover:bg-red-600 disabled:opacity-60"
                          : "rounded-lg bg-emerald-700 px-3 py-1 text-xs font-semibold text-white hover:bg-emerald-600 disabled:opacity-60"
                      }
                    >
                      {busyId === org.id ? "…" : org.active ? "Suspend" : "Reactivate"}
                    </button>
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      ) : null}
    </section>
  );
}
