/// <reference types="vite/client" />

interface ImportMetaEnv {
  /** Base address of the scheduling service; empty means "same origin" (the browser build). */
  readonly VITE_API_BASE_ADDRESS?: string;
}
