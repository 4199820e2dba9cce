import { defineConfig } from "vitest/config";

export default defineConfig({
  test: {
    include: ["tests/**/*.e2e.ts"],
    testTimeout: 60_000,
    hookTimeout: 120_000,
    // Two cores: one browser (or host) at a time keeps the journeys steady.
    fileParallelism: false,
  },
});
