import { serviceRequest } from "../../core/transport";
import type { AlertSetting } from "./types";

export const getAlertSettings = () => serviceRequest<AlertSetting[]>("GET", "/api/settings/notifications");

/** Sends the whole list as edited; answers the stored list. */
export const putAlertSettings = (settings: AlertSetting[]) =>
  serviceRequest<AlertSetting[]>("PUT", "/api/settings/notifications", { settings });
