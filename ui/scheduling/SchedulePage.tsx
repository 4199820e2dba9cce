import { ComingSoonPage } from "../core/frame/ComingSoonPage";

export default function SchedulePage() {
  return <ComingSoonPage name="Schedule" />;
}
