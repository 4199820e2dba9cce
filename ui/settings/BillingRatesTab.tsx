import { Trash2 } from "lucide-react";
import { useCallback, useEffect, useState } from "react";
import { errorText } from "../core/dialogs/errorText";
import { listClients, listServiceTypes, type Client, type ServiceType } from "../core/reference";
import { todayInZone, useZoneCache } from "../core/time";
import {
  createBillingRate,
  deleteBillingRate,
  listBillingRates,
  previewBillingRate,
  previewDeleteBillingRate,
} from "./api";
import { Field, iconButton, inputClass, primaryButton, Section } from "./parts";
import { billingRateText, checkBillingRate } from "./rates";
import type { BillingRate } from "./types";
import { usePreviewedWrite } from "./usePreviewedWrite";

export function BillingRatesTab({ orgId }: { orgId: string }) {
  useZoneCache();
  const [types, setTypes] = useState<ServiceType[]>([]);
  const [clients, setClients] = useState<Client[]>([]);
  const [rates, setRates] = useState<BillingRate[]>([]);
  const [typeId, setTypeId] = useState("");
  const [clientId, setClientId] = useState("");
  const [rate, setRate] = useState("");
  const [date, setDate] = useState(() => todayInZone());
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const { run, dialog } = usePreviewedWrite();

  const load = useCallback(() => {
    const warn = (what: string) => (failure: unknown) =>
      console.error(`Could not read the ${what}:`, failure);
    listServiceTypes().then(setTypes, warn("service types"));
    listClients().then(setClients, warn("clients"));
    listBillingRates().then(setRates, warn("billing rates"));
  }, []);
  useEffect(load, [load, orgId]);

  const save = async () => {
    const checked = checkBillingRate(typeId, clientId, rate, date);
    if (!checked.ok) {
      setError(checked.message);
      return;
    }
    setError(null);
    setSaving(true);
    try {
      const outcome = await run({
        preview: () => previewBillingRate(checked.value),
        save: () => createBillingRate(checked.value),
        title: "Save billing rate",
        confirmLabel: "Save rate",
      });
      if (!outcome.done) return;
      setRate("");
      load();
    } catch (failure) {
      setError(`Error: ${errorText(failure, "Failed to save rate")}`);
    } finally {
      setSaving(false);
    }
  };

  const remove = async (entry: BillingRate) => {
    try {
      const outcome = await run({
        preview: () => previewDeleteBillingRate(entry.id),
        save: () => deleteBillingRate(entry.id),
        title: "Delete billing rate",
        confirmLabel: "Delete rate",
        danger: true,
      });
      if (outcome.done) setRates((held) => held.filter((rate) => rate.id !== entry.id));
    } catch (failure) {
      console.error("Could not delete the billing rate:", failure);
    }
  };

  return (
    <div className="space-y-6">
      <Section
        title="Billing rates"
        help="Hourly rates charged per service type, used to compute revenue and margin on the dashboard. Set a client to override the service's default rate for that client."
      >
        <div className="grid items-end gap-3 sm:grid-cols-2 lg:grid-cols-5">
          <Field label="Service type">
            {(id) => (
              <select
                id={id}
                className={`${inputClass} w-full`}
                value={typeId}
                onChange={(event) => setTypeId(event.target.value)}
              >
                <option value="">Select…</option>
                {types
                  .filter((type) => type.active)
                  .map((type) => (
                    <option key={type.id} value={type.id}>
                      {type.name}
                    </option>
                  ))}
              </select>
            )}
          </Field>
          <Field label="Client (optional)">
            {(id) => (
              <select
                id={id}
                className={`${inputClass} w-full`}
                value={clientId}
                onChange={(event) => setClientId(event.target.value)}
              >
                <option value="">Default (all clients)</option>
                {clients
                  .filter((client) => client.active)
                  .map((client) => (
                    <option key={client.id} value={client.id}>
                      {client.full_name}
                    </option>
                  ))}
              </select>
            )}
          </Field>
          <Field label="Rate ($/hr)">
            {(id) => (
              <input
                id={id}
                type="number"
                min="0"
                step="0.01"
                className={`${inputClass} w-full`}
                value={rate}
                onChange={(event) => setRate(event.target.value)}
              />
            )}
          </Field>
          <Field label="Effective date">
            {(id) => (
              <input
                id={id}
                type="date"
                className={`${inputClass} w-full`}
                value={date}
                onChange={(event) => setDate(event.target.value)}
              />
            )}
          </Field>
          <button type="button" className={primaryButton} disabled={saving} onClick={() => void save()}>
            {saving ? "Saving…" : "Save rate"}
          </button>
        </div>
        {error && (
          <p role="alert" className="mt-3 text-sm text-red-600 dark:text-red-400">
            {error}
          </p>
        )}
      </Section>

      <Section title="Current rates">
        {rates.length === 0 ? (
          <p className="text-sm text-gray-600 dark:text-gray-400">No billing rates set yet</p>
        ) : (
          <div className="overflow-x-auto">
            <table className="w-full text-left text-sm">
              <thead className="border-b border-gray-200 text-xs text-gray-600 uppercase dark:border-gray-700 dark:text-gray-400">
                <tr>
                  <th className="py-2 pr-3 font-medium">Service</th>
                  <th className="py-2 pr-3 font-medium">Client</th>
                  <th className="py-2 pr-3 font-medium">Rate</th>
                  <th className="py-2 pr-3 font-medium">Effective</th>
                  <th className="py-2 font-medium">
                    <span className="sr-only">Actions</span>
                  </th>
                </tr>
              </thead>
              <tbody className="divide-y divide-gray-100 dark:divide-gray-700">
                {rates.map((entry) => (
                  <tr key={entry.id}>
                    <td className="py-2 pr-3 font-medium text-gray-900 dark:text-gray-100">
                      {entry.service_type_name}
                    </td>
                    <td className="py-2 pr-3 text-gray-700 dark:text-gray-300">
                      {entry.client_name ?? <em className="text-gray-600 dark:text-gray-400">Default</em>}
                    </td>
                    <td className="py-2 pr-3 text-gray-900 tabular-nums dark:text-gray-100">
                      {billingRateText(entry.rate)}
                    </td>
                    <td className="py-2 pr-3 text-gray-700 tabular-nums dark:text-gray-300">
                      {entry.effective_date}
                    </td>
                    <td className="py-2 text-right">
                      <button
                        type="button"
                        className={iconButton}
                        title="Delete rate"
                        aria-label={`Delete rate: ${entry.service_type_name}, ${entry.client_name ?? "Default"}, ${entry.effective_date}`}
                        onClick={() => void remove(entry)}
                      >
                        <Trash2 className="h-4 w-4" aria-hidden="true" />
                      </button>
                    </td>
                  </tr>
                ))}
              </tbody>
            </table>
          </div>
        )}
      </Section>
      {dialog}
    </div>
  );
}
