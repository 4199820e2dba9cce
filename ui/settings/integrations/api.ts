// One thin wrapper per integrations endpoint. Chat connections answer 204 (undefined)
// when there is none.
import { serviceRequest } from "../../core/transport";
import type {
  ChatConnection,
  ChatPlatform,
  Delivery,
  DeliveryTarget,
  NewWebhook,
  Webhook,
  WebhookChange,
} from "./types";

const seg = encodeURIComponent;
const BASE = "/api/integrations";

export const getChat = async (platform: ChatPlatform) =>
  (await serviceRequest<ChatConnection | undefined>("GET", `${BASE}/${platform}`)) ?? null;
export const putChat = (platform: ChatPlatform, webhookUrl: string) =>
  serviceRequest<ChatConnection>("PUT", `${BASE}/${platform}`, { webhook_url: webhookUrl });
export const deleteChat = (platform: ChatPlatform) => serviceRequest<void>("DELETE", `${BASE}/${platform}`);

export const listWebhooks = () => serviceRequest<Webhook[]>("GET", `${BASE}/webhooks`);
export const createWebhook = (webhook: NewWebhook) =>
  serviceRequest<void>("POST", `${BASE}/webhooks`, webhook);
export const updateWebhook = (id: string, change: WebhookChange) =>
  serviceRequest<void>("PUT", `${BASE}/webhooks/${seg(id)}`, change);
export const deleteWebhook = (id: string) => serviceRequest<void>("DELETE", `${BASE}/webhooks/${seg(id)}`);
/** The new secret, answered this once. */
export const rotateWebhookSecret = (id: string) =>
  serviceRequest<{ secret: string }>("POST", `${BASE}/webhooks/${seg(id)}/rotate-secret`);

const targetPath = (target: DeliveryTarget) =>
  target.kind === "webhook" ? `${BASE}/webhooks/${seg(target.id)}` : `${BASE}/${target.platform}`;

/** Newest first; `deadOnly` is the dead-letter view. */
export const listDeliveries = (target: DeliveryTarget, deadOnly = false) =>
  serviceRequest<Delivery[]>("GET", `${targetPath(target)}/deliveries${deadOnly ? "?status=dead" : ""}`);
/** Queues a "test" event to the endpoint. */
export const sendTest = (target: DeliveryTarget) =>
  serviceRequest<unknown>("POST", `${targetPath(target)}/test`);
/** Sends a delivery's payload again as a new delivery. */
export const replayDelivery = (id: string) =>
  serviceRequest<unknown>("POST", `${BASE}/deliveries/${seg(id)}/replay`);
