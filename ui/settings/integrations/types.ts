export type ChatPlatform = "slack" | "teams";

/** A chat channel's incoming-webhook address. */
export interface ChatConnection {
  webhook_url: string;
}

/** An outgoing webhook as listed: `secret` is a mask ending in the secret's last four characters. */
export interface Webhook {
  id: string;
  url: string;
  secret: string;
  /** Event keys to send; empty means every event. */
  events: string[];
  active: boolean;
}

export interface NewWebhook {
  url: string;
  secret: string;
  events: string[];
}

/** An edit: a blank `secret` keeps the stored one. */
export interface WebhookChange extends NewWebhook {
  active: boolean;
}

export type DeliveryStatus = "pending" | "delivered" | "dead";

/** One payload on its way to one endpoint, with what its attempts came to. */
export interface Delivery {
  id: string;
  /** A shift event key, or "test". */
  event: string;
  event_id?: string;
  status: DeliveryStatus;
  attempts: number;
  /** The HTTP status of the last answer, when there was one. */
  last_code: number | null;
  /** Why the last attempt failed (refused, timed out, not allowed, paused). */
  last_error: string | null;
  created_at: string;
  /** When the row last changed: the last attempt, or the queueing. */
  updated_at: string;
  /** Pending only. */
  next_attempt_at?: string | null;
  delivered_at?: string | null;
}

/** Whose deliveries a log shows. */
export type DeliveryTarget = { kind: "webhook"; id: string } | { kind: "chat"; platform: ChatPlatform };
