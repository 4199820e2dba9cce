// The client editor: details and, once saved, the client's own billing rates.
import { useCallback, useEffect, useState } from "react";
import { errorText } from "../core/dialogs/errorText";
import { Modal, ModalField, ModalTabs, modalInputClass } from "../core/dialogs/Modal";
import { Select } from "../core/dialogs/Select";
import { wordInitials } from "../core/header/initials";
import { serviceTypeColor } from "../core/reference";
import { sessionStore } from "../core/stores/sessionStore";
import {
  addBillingRate,
  createClient,
  deleteBillingRate,
  listBillingRates,
  listServiceTypes,
  updateClient,
  type ClientFields,
} from "./api";
import { InitialsBadge, primaryButton, RateGroups, secondaryButton } from "./parts";
import { dollars, latestDefault, localDate, rateProblem } from "./rates";
import { RateForm } from "./StaffEditor";
import type { BillingRate, Client, ServiceType } from "./types";

export interface ClientEditorProps {
  client: Client | null;
  onClose: () => void;
  onSaved: () => void;
}

type Tab = "details" | "rates";

export function ClientEditor({ client, onClose, onSaved }: ClientEditorProps) {
  const orgId = sessionStore((s) => s.orgId);
  const [tab, setTab] = useState<Tab>("details");
  const [fields, setFields] = useState<ClientFields>({
    full_name: client?.full_name ?? "",
    email: client?.email ?? "",
    phone: client?.phone ?? "",
    address: client?.address ?? "",
    notes: client?.notes ?? "",
  });
  const [active, setActive] = useState(client?.active ?? true);
  const [types, setTypes] = useState<ServiceType[]>([]);
  const [own, setOwn] = useState<BillingRate[]>([]);
  const [defaults, setDefaults] = useState<BillingRate[]>([]);
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    listServiceTypes().then(
      (all) => setTypes(all.filter((t) => t.active)),
      (e: unknown) => console.error("Failed to load service types", e),
    );
  }, []);

  const loadRates = useCallback(() => {
    if (!client) return;
    listBillingRates().then(
      (rates) => {
        setOwn(rates.filter((r) => r.client_id === client.id));
        setDefaults(rates.filter((r) => r.client_id === null));
      },
      (e: unknown) => console.error("Failed to load billing rates", e),
    );
  }, [client]);
  useEffect(loadRates, [loadRates]);

  const set = (patch: Partial<ClientFields>) => setFields((f) => ({ ...f, ...patch }));
  const title = client ? client.full_name || "Edit client" : "Add client";
  const subtitle = client
    ? `${fields.address || "No address"} · ${active ? "Active" : "Inactive"}`
    : "Create a client, then set their billing rates";

  const save = async () => {
    if (!orgId || fields.full_name.trim() === "") {
      setError("Name is required");
      setTab("details");
      return;
    }
    setSaving(true);
    setError(null);
    try {
      if (client) await updateClient(client, fields, active);
      else await createClient(orgId, fields);
      onClose();
      onSaved();
    } catch (e) {
      setError(errorText(e, "Failed to save"));
      setSaving(false);
    }
  };

  return (
    <Modal
      title={title}
      subtitle={subtitle}
      badge={<InitialsBadge initials={wordInitials(fields.full_name) || "?"} />}
      onClose={onClose}
      tabs={
        <ModalTabs
          current={tab}
          onChange={(id) => setTab(id as Tab)}
          tabs={[
            { id: "details", label: "Details" },
            {
              id: "rates",
              label: "Rates",
              badge: own.length,
              disabled: client === null,
              hint: "Save the client first, then set their billing rates",
            },
          ]}
        />
      }
      footer={
        <>
          {error && (
            <p role="alert" className="mr-auto text-sm text-red-700 dark:text-red-300">
              {error}
            </p>
          )}
          <button type="button" className={secondaryButton} onClick={onClose}>
            Cancel
          </button>
          <button type="button" className={primaryButton} disabled={saving} onClick={() => void save()}>
            {saving ? "Saving…" : client ? "Save changes" : "Add client"}
          </button>
        </>
      }
    >
      {tab === "details" && (
        <div className="space-y-4">
          <ModalField label="Full name" required>
            <input
              autoFocus
              className={modalInputClass}
              value={fields.full_name}
              placeholder="Morgan Ellis"
              onChange={(e) => set({ full_name: e.target.value })}
            />
          </ModalField>
          <div className="grid grid-cols-2 gap-3">
            <ModalField label="Email">
              <input
                type="email"
                className={modalInputClass}
                value={fields.email}
                placeholder="morgan@example.com"
                onChange={(e) => set({ email: e.target.value })}
              />
            </ModalField>
            <ModalField label="Phone">
              <input
                type="tel"
                className={modalInputClass}
                value={fields.phone}
                placeholder="+1 555 000 0000"
                onChange={(e) => set({ phone: e.target.value })}
              />
            </ModalField>
          </div>
          <ModalField label="Address">
            <input
              className={modalInputClass}
              value={fields.address}
              placeholder="123 Main St, City, State"
              onChange={(e) => set({ address: e.target.value })}
            />
          </ModalField>
          <ModalField label="Notes" hint="Visible to schedulers">
            <textarea
              rows={3}
              className={modalInputClass}
              value={fields.notes}
              placeholder="Access instructions, preferences, anything worth knowing…"
              onChange={(e) => set({ notes: e.target.value })}
            />
          </ModalField>
          {client && (
            <label className="flex items-start gap-2 text-sm">
              <input
                type="checkbox"
                checked={active}
                onChange={(e) => setActive(e.target.checked)}
                className="mt-0.5 h-4 w-4 rounded border-gray-300"
              />
              <span>
                <span className="font-medium text-gray-800 dark:text-gray-100">Active</span>
                <span className="block text-xs text-gray-500 dark:text-gray-400">
                  Inactive clients keep their history but can't be picked for new shifts.
                </span>
              </span>
            </label>
          )}
        </div>
      )}
      {tab === "rates" && client && (
        <ClientRatesTab
          clientId={client.id}
          own={own}
          defaults={defaults}
          types={types}
          onChanged={loadRates}
        />
      )}
    </Modal>
  );
}

function ClientRatesTab({
  clientId,
  own,
  defaults,
  types,
  onChanged,
}: {
  clientId: string;
  own: BillingRate[];
  defaults: BillingRate[];
  types: ServiceType[];
  onChanged: () => void;
}) {
  const [typeId, setTypeId] = useState("");
  const [amount, setAmount] = useState("");
  const [date, setDate] = useState(() => localDate());
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const orgDefault = typeId === "" ? null : latestDefault(defaults, typeId);

  const save = async () => {
    const checked = rateProblem(typeId, amount, date, "Select a service type");
    if ("problem" in checked) {
      setError(checked.problem);
      return;
    }
    setSaving(true);
    setError(null);
    try {
      await addBillingRate({
        service_type_id: typeId,
        client_id: clientId,
        rate: checked.rate,
        effective_date: date,
      });
      setTypeId("");
      setAmount("");
      setDate(localDate());
      onChanged();
    } catch (e) {
      setError(errorText(e, "Failed to save rate"));
    } finally {
      setSaving(false);
    }
  };

  return (
    <div className="space-y-4 text-sm">
      <p className="text-gray-600 dark:text-gray-300">
        Rates charged to this client per service type. They override the org default, and the newest rate on
        or before a shift's date is the one billed.
      </p>
      {own.length === 0 ? (
        <p className="text-gray-500 dark:text-gray-400">No client-specific rates — the org defaults apply.</p>
      ) : (
        <RateGroups
          rates={own}
          nameOf={(r) => r.service_type_name}
          onDelete={(rate) =>
            void deleteBillingRate(rate.id).then(onChanged, (e: unknown) =>
              console.error("Failed to delete the rate", e),
            )
          }
        />
      )}
      <RateForm
        title="Add / update rate"
        choice={
          <Select
            aria-label="Service type for this rate"
            value={typeId}
            onChange={setTypeId}
            placeholder="Service…"
            options={types.map((t) => ({ value: t.id, label: t.name, color: serviceTypeColor(t) }))}
          />
        }
        note={
          orgDefault && (
            <p className="text-xs text-gray-600 dark:text-gray-300">
              Org default is {dollars(orgDefault.rate)} from {orgDefault.effective_date}.
            </p>
          )
        }
        amount={amount}
        onAmount={setAmount}
        date={date}
        onDate={setDate}
        saving={saving}
        error={error}
        onSave={() => void save()}
      />
    </div>
  );
}
