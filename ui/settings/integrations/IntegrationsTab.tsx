import { ChatSection } from "./ChatSection";
import { WebhooksSection } from "./WebhooksSection";

export function IntegrationsTab() {
  return (
    <div className="space-y-6">
      <ChatSection platform="slack" />
      <ChatSection platform="teams" />
      <WebhooksSection />
    </div>
  );
}
