import { useEffect, useState } from "react";
import { errorText } from "../core/dialogs/errorText";
import { ROLE_LABELS } from "../core/stores/roleAccess";
import type { Role } from "../core/stores/sessionStore";
import { listRoleGrants, putRoleGrant } from "./api";
import { ErrorLine, Section, Switch } from "./parts";
import { isGranted, MATRIX_ROLES, PERMISSION_CATALOGUE, switchName, withGrant } from "./permissions";
import type { PermissionGrant } from "./types";

const cellKey = (role: string, permission: string) => `${role} ${permission}`;

export function PermissionsTab({ orgId }: { orgId: string }) {
  const [grants, setGrants] = useState<PermissionGrant[]>([]);
  const [readError, setReadError] = useState<string | null>(null);
  const [busy, setBusy] = useState<ReadonlySet<string>>(new Set());

  useEffect(() => {
    let current = true;
    listRoleGrants().then(
      (list) => {
        if (!current) return;
        setGrants(list);
        setReadError(null);
      },
      (failure: unknown) => {
        // Without the grants every switch would read "off": show why and lock them instead.
        if (current) setReadError(errorText(failure, "Failed to load the role permissions"));
      },
    );
    return () => {
      current = false;
    };
  }, [orgId]);

  const toggle = async (role: Role, permission: string) => {
    const key = cellKey(role, permission);
    const change = { role, permission, granted: !isGranted(grants, role, permission) };
    setBusy((held) => new Set(held).add(key));
    try {
      await putRoleGrant(change);
      setGrants((held) => withGrant(held, change));
    } catch (failure) {
      console.error("Could not change the permission:", failure);
    } finally {
      setBusy((held) => {
        const next = new Set(held);
        next.delete(key);
        return next;
      });
    }
  };

  return (
    <Section
      title="Role Permissions"
      help="Configure what each role can do. Owner permissions are fixed and cannot be changed. Changes take effect the next time affected users log in."
    >
      {readError && <ErrorLine>{readError}</ErrorLine>}
      <div className="mt-2 overflow-x-auto">
        <table className="w-full text-left text-sm">
          <thead className="border-b border-gray-200 text-xs text-gray-600 uppercase dark:border-gray-700 dark:text-gray-400">
            <tr>
              <th className="py-2 pr-3 font-medium">Permission</th>
              {MATRIX_ROLES.map((role) => (
                <th key={role} className="px-3 py-2 text-center font-medium">
                  {ROLE_LABELS[role]}
                </th>
              ))}
            </tr>
          </thead>
          <tbody className="divide-y divide-gray-100 dark:divide-gray-700">
            {PERMISSION_CATALOGUE.map(({ key, label }) => (
              <tr key={key}>
                <th scope="row" className="py-2.5 pr-3 font-normal text-gray-900 dark:text-gray-100">
                  {label}
                </th>
                {MATRIX_ROLES.map((role) => {
                  const owner = role === "owner";
                  const on = owner || isGranted(grants, role, key);
                  return (
                    <td key={role} className="px-3 py-2.5 text-center">
                      <Switch
                        on={on}
                        label={switchName(on, label, role)}
                        dimmed={owner}
                        disabled={owner || readError !== null || busy.has(cellKey(role, key))}
                        onToggle={() => void toggle(role, key)}
                      />
                    </td>
                  );
                })}
              </tr>
            ))}
          </tbody>
        </table>
      </div>
    </Section>
  );
}
