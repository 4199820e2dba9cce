/** One staff alert as the service stores it. */
export interface AlertSetting {
  alert_type: string;
  enabled: boolean;
  /** Whole minutes, 0–1440, before or after the alert's trigger. */
  offset_minutes: number;
}
