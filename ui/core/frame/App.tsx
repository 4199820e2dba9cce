export default function App() {
  return (
    <main className="flex h-full flex-col items-center justify-center gap-4">
      <img src="/favicon.svg" alt="" className="h-16 w-16" />
      <h1 className="text-2xl font-semibold">Rotaly Scheduling</h1>
    </main>
  );
}
