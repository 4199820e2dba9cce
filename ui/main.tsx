import { StrictMode } from "react";
import { createRoot } from "react-dom/client";

function ProductMark() {
  return (
    <main className="flex h-full flex-col items-center justify-center gap-4">
      <img src="/favicon.svg" alt="" className="h-16 w-16" />
      <h1 className="text-2xl font-semibold">Rotaly Scheduling</h1>
    </main>
  );
}

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <ProductMark />
  </StrictMode>,
);
