import { serviceRequest } from "../../core/transport";
import type { AutomationRule, CatalogAction } from "./types";

export const getCatalog = () => serviceRequest<CatalogAction[]>("GET", "/api/automations/catalog");
export const getRules = () => serviceRequest<AutomationRule[]>("GET", "/api/automations/rules");
export const putRule = (rule: AutomationRule) => serviceRequest<void>("PUT", "/api/automations/rules", rule);
