/** An action the service can fire, as its catalogue lists it (a matrix column). */
export interface CatalogAction {
  key: string;
  label: string;
  supported_events: string[];
}

/** Whether one action fires on one shift event. */
export interface AutomationRule {
  event: string;
  action: string;
  enabled: boolean;
}
