// The staff directory: search and filters over the organisation's staff, who has a mobile login
// or a pending invitation, and the editor, availability, login and deactivation dialogs.
import { CalendarClock, KeyRound, Pencil, Plus, UserX, X } from "lucide-react";
import { memo, useCallback, useEffect, useMemo, useState } from "react";
import { Link } from "react-router";
import { Select } from "../core/dialogs/Select";
import { useRoleAccess } from "../core/stores/roleAccess";
import { sessionStore } from "../core/stores/sessionStore";
import { listOrgInvites, listStaff, revokeOrgInvite } from "./api";
import { AvailabilityDialog } from "./AvailabilityDialog";
import { DeactivateDialog } from "./DeactivateDialog";
import {
  countLabel,
  employmentTypes,
  filterStaff,
  INITIAL_STAFF_FILTER,
  invitesByStaff,
  skillNames,
  staffFilterNarrowed,
  toggleStatus,
  type StaffFilter,
} from "./directory";
import { MobileLoginDialog } from "./MobileLoginDialog";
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
import { StaffEditor } from "./StaffEditor";
import { rowWindow, useScrollView } from "./windowing";
import type { OrgInvite, Staff } from "./types";

const ROW_HEIGHT = 56;
const HEADER_HEIGHT = 33;
const SHOWN_SKILLS = 3;

type RowDialog = "edit" | "deactivate" | "availability" | "login";
type Dialog = { kind: "new" } | { kind: RowDialog; person: Staff } | null;

export default function StaffPage() {
  const orgId = sessionStore((s) => s.orgId);
  const { canManageStaff } = useRoleAccess();
  const [staff, setStaff] = useState<Staff[]>([]);
  const [invites, setInvites] = useState<ReadonlyMap<string, OrgInvite>>(new Map());
  const [filter, setFilter] = useState<StaffFilter>(INITIAL_STAFF_FILTER);
  const [dialog, setDialog] = useState<Dialog>(null);

  const reload = useCallback(async () => {
    if (!orgId) return;
    try {
      setStaff(await listStaff());
    } catch (error) {
      console.error("Failed to load staff", error);
    }
    if (canManageStaff) {
      try {
        setInvites(invitesByStaff(await listOrgInvites()));
      } catch {
        setInvites(new Map());
      }
    }
  }, [orgId, canManageStaff]);

  useEffect(() => {
    void reload();
  }, [reload]);

  const shown = useMemo(() => filterStaff(staff, filter), [staff, filter]);
  const types = useMemo(() => employmentTypes(staff), [staff]);
  const skills = useMemo(() => skillNames(staff), [staff]);
  const change = (patch: Partial<StaffFilter>) => setFilter((f) => ({ ...f, ...patch }));
  const columns = canManageStaff ? 7 : 6;
  // A directory of thousands draws only the rows in view; rows have one fixed height.
  const { ref: scrollRef, view } = useScrollView<HTMLDivElement>();
  const rows = rowWindow(shown.length, ROW_HEIGHT, view.top, view.height, HEADER_HEIGHT);

  const revoke = useCallback(
    async (invite: OrgInvite) => {
      try {
        await revokeOrgInvite(invite.id);
        await reload();
      } catch (error) {
        console.error("Failed to revoke the invitation", error);
      }
    },
    [reload],
  );
  const onRevoke = useCallback((invite: OrgInvite) => void revoke(invite), [revoke]);
  const onOpen = useCallback((kind: RowDialog, person: Staff) => setDialog({ kind, person }), []);

  return (
    <div className="flex h-full min-h-0 flex-col">
      <PageHeader
        title="Staff"
        action={
          canManageStaff && (
            <button type="button" className={primaryButton} onClick={() => setDialog({ kind: "new" })}>
              <Plus className="h-4 w-4" aria-hidden="true" />
              Add Staff
            </button>
          )
        }
      />
      <div className="flex flex-wrap items-center gap-2 px-6 pb-3">
        <SearchBox
          value={filter.search}
          onChange={(search) => change({ search })}
          placeholder="Search staff…"
        />
        <StatusChips
          statuses={filter.statuses}
          onToggle={(s) => change({ statuses: toggleStatus(filter.statuses, s) })}
        />
        {types.length > 0 && (
          <div className="w-40">
            <Select
              aria-label="Employment type"
              size="sm"
              value={filter.employmentType}
              onChange={(employmentType) => change({ employmentType })}
              options={[{ value: "", label: "All types" }, ...types.map((t) => ({ value: t, label: t }))]}
            />
          </div>
        )}
        {skills.length > 0 && (
          <div className="w-44">
            <Select
              aria-label="Skill"
              size="sm"
              value={filter.skill}
              onChange={(skill) => change({ skill })}
              options={[{ value: "", label: "All skills" }, ...skills.map((s) => ({ value: s, label: s }))]}
            />
          </div>
        )}
        {staffFilterNarrowed(filter) && <ClearButton onClick={() => setFilter(INITIAL_STAFF_FILTER)} />}
        <span className="ml-auto text-sm text-gray-600 dark:text-gray-300" aria-live="polite">
          {countLabel(shown.length, "staff member")}
        </span>
      </div>
      <div ref={scrollRef} className="min-h-0 flex-1 overflow-auto px-6 pb-6">
        <table className={tableClass} aria-rowcount={shown.length + 1}>
          <thead className="sticky top-0 z-10 bg-white dark:bg-gray-900">
            <tr>
              <th className={headCellClass}>Name</th>
              <th className={headCellClass}>Contact</th>
              <th className={headCellClass}>Type</th>
              <th className={headCellClass}>Skills</th>
              <th className={headCellClass}>Status</th>
              <th className={headCellClass}>Mobile</th>
              {canManageStaff && (
                <th className={headCellClass}>
                  <span className="sr-only">Actions</span>
                </th>
              )}
            </tr>
          </thead>
          <tbody>
            {shown.length === 0 ? (
              <tr>
                <td colSpan={columns} className="px-3 py-10 text-center text-gray-500 dark:text-gray-400">
                  No staff found
                </td>
              </tr>
            ) : (
              <>
                {rows.before > 0 && <tr aria-hidden="true" style={{ height: rows.before }} />}
                {shown.slice(rows.first, rows.last).map((person, i) => (
                  <StaffRow
                    key={person.id}
                    person={person}
                    index={rows.first + i}
                    invite={invites.get(person.id)}
                    canManage={canManageStaff}
                    onRevoke={onRevoke}
                    onOpen={onOpen}
                  />
                ))}
                {rows.after > 0 && <tr aria-hidden="true" style={{ height: rows.after }} />}
              </>
            )}
          </tbody>
        </table>
      </div>

      {dialog?.kind === "new" && (
        <StaffEditor person={null} onClose={() => setDialog(null)} onSaved={() => void reload()} />
      )}
      {dialog?.kind === "edit" && (
        <StaffEditor person={dialog.person} onClose={() => setDialog(null)} onSaved={() => void reload()} />
      )}
      {dialog?.kind === "deactivate" && (
        <DeactivateDialog
          person={dialog.person}
          onClose={() => setDialog(null)}
          onDone={() => {
            setDialog(null);
            void reload();
          }}
        />
      )}
      {dialog?.kind === "availability" && (
        <AvailabilityDialog person={dialog.person} onClose={() => setDialog(null)} />
      )}
      {dialog?.kind === "login" && (
        <MobileLoginDialog
          person={dialog.person}
          onClose={() => setDialog(null)}
          onDone={() => {
            setDialog(null);
            void reload();
          }}
        />
      )}
    </div>
  );
}

interface StaffRowProps {
  person: Staff;
  index: number;
  invite: OrgInvite | undefined;
  canManage: boolean;
  onRevoke: (invite: OrgInvite) => void;
  onOpen: (kind: RowDialog, person: Staff) => void;
}

// Rows whose props stay the same are not drawn again while the search narrows the list.
const StaffRow = memo(function StaffRow({
  person,
  index,
  invite,
  canManage,
  onRevoke,
  onOpen,
}: StaffRowProps) {
  const hasLogin = person.user_id !== null && person.user_id !== undefined && person.user_id !== "";
  return (
    <tr className={rowClass(index, person.active)} style={{ height: ROW_HEIGHT }} aria-rowindex={index + 2}>
      <td className={cellClass}>
        <Link
          to={`/staff/${encodeURIComponent(person.id)}`}
          className="flex items-center gap-2 font-medium text-gray-900 hover:text-blue-700 dark:text-gray-100 dark:hover:text-blue-300"
        >
          <Avatar name={person.full_name} />
          {person.full_name}
        </Link>
      </td>
      <td className={cellClass}>
        <div className="max-w-56 truncate text-gray-800 dark:text-gray-200">{person.email || "—"}</div>
        {person.phone && <div className="text-xs text-gray-500 dark:text-gray-400">{person.phone}</div>}
      </td>
      <td className={cellClass}>{person.employment_type || "—"}</td>
      <td className={cellClass}>
        <div className="flex flex-nowrap gap-1 overflow-hidden" title={person.skills.join(", ") || undefined}>
          {person.skills.slice(0, SHOWN_SKILLS).map((skill) => (
            <span
              key={skill}
              className="rounded-full bg-indigo-50 px-2 py-0.5 text-xs whitespace-nowrap text-indigo-800 dark:bg-indigo-900/50 dark:text-indigo-100"
            >
              {skill}
            </span>
          ))}
          {person.skills.length > SHOWN_SKILLS && (
            <span className="rounded-full bg-gray-100 px-2 py-0.5 text-xs whitespace-nowrap text-gray-700 dark:bg-gray-800 dark:text-gray-200">
              +{person.skills.length - SHOWN_SKILLS}
            </span>
          )}
        </div>
      </td>
      <td className={cellClass}>
        <StatusBadge active={person.active} />
      </td>
      <td className={cellClass}>
        {hasLogin ? (
          <span className="inline-flex items-center gap-1 rounded-full bg-blue-100 px-2 py-0.5 text-xs font-medium text-blue-800 dark:bg-blue-900/60 dark:text-blue-100">
            <KeyRound className="h-3 w-3" aria-hidden="true" />
            Has login
          </span>
        ) : invite ? (
          <span
            title={`Invitation sent to ${invite.email}`}
            className="inline-flex items-center gap-1 rounded-full bg-amber-100 px-2 py-0.5 text-xs font-medium text-amber-900 dark:bg-amber-900/60 dark:text-amber-100"
          >
            Invite pending
            {canManage && (
              <button
                type="button"
                title="Revoke invitation"
                aria-label="Revoke invitation"
                onClick={() => onRevoke(invite)}
                className="rounded-full p-0.5 hover:bg-amber-200 dark:hover:bg-amber-800"
              >
                <X className="h-3 w-3" aria-hidden="true" />
              </button>
            )}
          </span>
        ) : (
          <span className="rounded-full bg-gray-100 px-2 py-0.5 text-xs font-medium text-gray-700 dark:bg-gray-800 dark:text-gray-300">
            No login
          </span>
        )}
      </td>
      {canManage && (
        <td className={cellClass + " whitespace-nowrap text-right"}>
          <button type="button" className={rowButton} onClick={() => onOpen("availability", person)}>
            <CalendarClock className="h-3.5 w-3.5" aria-hidden="true" />
            Set availability
          </button>
          <button
            type="button"
            className={rowButton}
            title={hasLogin ? "Reset password" : "Set up mobile login"}
            aria-label={hasLogin ? "Reset password" : "Set up mobile login"}
            onClick={() => onOpen("login", person)}
          >
            <KeyRound className="h-3.5 w-3.5" aria-hidden="true" />
          </button>
          <button type="button" className={rowButton} onClick={() => onOpen("edit", person)}>
            <Pencil className="h-3.5 w-3.5" aria-hidden="true" />
            Edit
          </button>
          {person.active && (
            <button
              type="button"
              className={
                rowButton + " text-red-700 hover:bg-red-50 dark:text-red-300 dark:hover:bg-red-950/40"
              }
              onClick={() => onOpen("deactivate", person)}
            >
              <UserX className="h-3.5 w-3.5" aria-hidden="true" />
              Deactivate
            </button>
          )}
        </td>
      )}
    </tr>
  );
});
