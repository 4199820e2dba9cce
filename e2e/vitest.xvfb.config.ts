// The desktop window's journeys that CTest runs (host/tests/CMakeLists.txt): `*.xvfb.ts`,
// kept out of the default run so `make check` plays each of them once.
import { defineConfig } from "vitest/config";

export default defineConfig({
  test: {
    include: ["tests/**/*.xvfb.ts"],
    testTimeout: 90_000,
    hookTimeout: 120_000,
    fileParallelism: false,
  },
});
