// The staff clock page: its own build, served by the service at /staff/ and never packed into
// the desktop host (whose store is taken from dist/ without dist/staff).
import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";

export default defineConfig({
  root: "staff",
  base: "/staff/",
  plugins: [react(), tailwindcss()],
  build: { outDir: "../dist/staff", emptyOutDir: true, sourcemap: false },
  server: { proxy: { "/api": "http://127.0.0.1:8787" } },
});
