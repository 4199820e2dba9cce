// The contents of each widget type. Each range-based widget loads its own data.
import { Briefcase, Clock, DollarSign, TrendingDown, TrendingUp, Users, type LucideIcon } from "lucide-react";
import type { ReactNode } from "react";
import {
  Area,
  AreaChart,
  Bar,
  BarChart,
  CartesianGrid,
  Cell,
  Legend,
  Pie,
  PieChart,
  ResponsiveContainer,
  Tooltip,
  XAxis,
  YAxis,
} from "recharts";
import { zoneForLocation, zoneSuffix } from "../core/time";
import {
  getFinancialSummary,
  getFinancialTimeseries,
  getRosterReport,
  getStaffHoursReport,
  getUnfilledReport,
  listUpcomingShifts,
  listWhosIn,
  type Range,
} from "./api";
import {
  bucketLabel,
  formatCompactMoney,
  formatMoney,
  hoursByDay,
  moneyFigure,
  shiftsByService,
  topStaffHours,
  totalShiftsFigure,
  trendText,
  unfilledFigure,
  upcomingWhen,
  type Figure,
} from "./dashboardModel";
import { useLoad } from "./useLoad";
import type { Bucket } from "./types";

export const REVENUE_COLOR = "#7367F0";
export const COST_COLOR = "#FF9F43";
export const HOURS_COLOR = "#28C76F";
export const PALETTE = [
  "#7367F0",
  "#28C76F",
  "#FF9F43",
  "#FF4C51",
  "#00BAD1",
  "#0D9394",
  "#EB3D63",
  "#8F85F3",
  "#53D28C",
  "#808390",
];
const AXIS = { fontSize: 11, fill: "#808390" };
const NO_DATA = "No data for this range";

export interface WidgetContext {
  range: Range;
  bucket: Bucket;
  zone: string;
  /** Changes whenever anything the range-based widgets read changes. */
  rangeKey: string;
  onOpenMargin: () => void;
}

function Message({ children }: { children: ReactNode }) {
  return (
    <div className="flex h-full items-center justify-center text-center text-sm text-gray-600 dark:text-gray-300">
      {children}
    </div>
  );
}

const TONE = {
  plain: "text-gray-900 dark:text-gray-100",
  good: "text-green-700 dark:text-green-400",
  bad: "text-red-700 dark:text-red-400",
};

/** A figure; "—" when its load failed, so a failure never reads as $0 or a green 0. */
export function FigureCard({
  icon: Icon,
  figure,
  loading,
  failed,
  fallbackLabel,
  action,
  fill = true,
}: {
  /** False when a list follows the figure in the same widget. */
  fill?: boolean;
  icon: LucideIcon;
  figure: Figure | null;
  loading: boolean;
  failed: boolean;
  fallbackLabel: string;
  action?: ReactNode;
}) {
  if (loading) return <Message>Loading…</Message>;
  const trend = figure && !failed ? trendText(figure.trend) : null;
  const rising = figure?.trend !== null && figure?.trend !== undefined && figure.trend >= 0;
  return (
    <div className={`flex items-center gap-3 ${fill ? "h-full" : ""}`}>
      <div className="flex h-10 w-10 shrink-0 items-center justify-center rounded-lg bg-indigo-50 text-indigo-600 dark:bg-indigo-950 dark:text-indigo-300">
        <Icon className="h-5 w-5" aria-hidden="true" />
      </div>
      <div className="min-w-0">
        <div className="flex flex-wrap items-baseline gap-2">
          <span
            className={`text-2xl font-semibold tabular-nums ${failed || !figure ? TONE.plain : TONE[figure.tone]}`}
            data-testid="figure"
          >
            {failed || !figure ? "—" : figure.value}
          </span>
          {trend && (
            <span
              className={`inline-flex items-center gap-0.5 text-xs font-medium ${
                rising ? "text-green-700 dark:text-green-400" : "text-red-700 dark:text-red-400"
              }`}
            >
              {rising ? (
                <TrendingUp className="h-3.5 w-3.5" aria-hidden="true" />
              ) : (
                <TrendingDown className="h-3.5 w-3.5" aria-hidden="true" />
              )}
              {trend}
            </span>
          )}
        </div>
        <div className="truncate text-xs text-gray-600 dark:text-gray-300">
          {figure && !failed ? figure.label : fallbackLabel}
        </div>
        {action}
      </div>
    </div>
  );
}

function MarginLink({ onClick }: { onClick: () => void }) {
  return (
    <button
      type="button"
      className="mt-0.5 text-xs font-medium text-blue-700 hover:underline dark:text-blue-300"
      onClick={onClick}
    >
      By client
    </button>
  );
}

function MoneyFigure({ kind, ctx }: { kind: "revenue" | "cost" | "margin"; ctx: WidgetContext }) {
  const { data, loading, failed } = useLoad(
    () => getFinancialTimeseries(ctx.range, ctx.bucket),
    `${ctx.rangeKey}|${ctx.bucket}`,
    "the money figures",
  );
  const labels = { revenue: "Revenue", cost: "Labor cost", margin: "Margin" };
  return (
    <FigureCard
      icon={kind === "cost" ? Users : DollarSign}
      figure={data ? moneyFigure(kind, data) : null}
      loading={loading}
      failed={failed}
      fallbackLabel={labels[kind]}
      action={kind === "margin" ? <MarginLink onClick={ctx.onOpenMargin} /> : undefined}
    />
  );
}

function moneyTooltip(value: unknown) {
  return typeof value === "number" ? formatMoney(value) : String(value);
}

function TrendChart({ ctx }: { ctx: WidgetContext }) {
  const { data, loading } = useLoad(
    () => getFinancialTimeseries(ctx.range, ctx.bucket),
    `${ctx.rangeKey}|${ctx.bucket}`,
    "the revenue and cost series",
  );
  if (loading) return <Message>Loading…</Message>;
  if (!data || data.length === 0) return <Message>{NO_DATA}</Message>;
  const points = data.map((b) => ({
    label: bucketLabel(b.bucket, ctx.bucket, ctx.zone),
    Revenue: b.revenue,
    Cost: b.cost,
  }));
  return (
    <ResponsiveContainer width="100%" height="100%">
      <AreaChart data={points} margin={{ top: 4, right: 8, left: 0, bottom: 0 }}>
        <CartesianGrid strokeDasharray="3 3" stroke="#80839033" />
        <XAxis dataKey="label" tick={AXIS} />
        <YAxis tick={AXIS} tickFormatter={formatCompactMoney} width={56} />
        <Tooltip formatter={moneyTooltip} />
        <Legend wrapperStyle={{ fontSize: 12 }} />
        <Area
          isAnimationActive={false}
          type="monotone"
          dataKey="Revenue"
          stroke={REVENUE_COLOR}
          fill={REVENUE_COLOR}
          fillOpacity={0.2}
        />
        <Area
          isAnimationActive={false}
          type="monotone"
          dataKey="Cost"
          stroke={COST_COLOR}
          fill={COST_COLOR}
          fillOpacity={0.2}
        />
      </AreaChart>
    </ResponsiveContainer>
  );
}

function useSummary(ctx: WidgetContext) {
  return useLoad(() => getFinancialSummary(ctx.range), ctx.rangeKey, "the money summary");
}

function ByServiceChart({ ctx }: { ctx: WidgetContext }) {
  const { data, loading } = useSummary(ctx);
  if (loading) return <Message>Loading…</Message>;
  if (!data || data.by_service.length === 0) return <Message>{NO_DATA}</Message>;
  const points = data.by_service.map((s) => ({ name: s.name, Revenue: s.revenue, Cost: s.cost }));
  return (
    <ResponsiveContainer width="100%" height="100%">
      <BarChart data={points} margin={{ top: 4, right: 8, left: 0, bottom: 0 }}>
        <CartesianGrid strokeDasharray="3 3" stroke="#80839033" />
        <XAxis dataKey="name" tick={AXIS} />
        <YAxis tick={AXIS} tickFormatter={formatCompactMoney} width={56} />
        <Tooltip formatter={moneyTooltip} />
        <Legend wrapperStyle={{ fontSize: 12 }} />
        <Bar
          isAnimationActive={false}
          dataKey="Revenue"
          fill={REVENUE_COLOR}
          maxBarSize={40}
          radius={[4, 4, 0, 0]}
        />
        <Bar
          isAnimationActive={false}
          dataKey="Cost"
          fill={COST_COLOR}
          maxBarSize={40}
          radius={[4, 4, 0, 0]}
        />
      </BarChart>
    </ResponsiveContainer>
  );
}

function HorizontalBars({
  points,
  valueKey,
  color,
  money,
}: {
  points: Record<string, string | number>[];
  valueKey: string;
  color: string;
  money: boolean;
}) {
  return (
    <ResponsiveContainer width="100%" height="100%">
      <BarChart data={points} layout="vertical" margin={{ top: 4, right: 12, left: 0, bottom: 0 }}>
        <CartesianGrid strokeDasharray="3 3" stroke="#80839033" horizontal={false} />
        <XAxis type="number" tick={AXIS} tickFormatter={money ? formatCompactMoney : undefined} />
        <YAxis type="category" dataKey="name" tick={AXIS} width={100} />
        <Tooltip formatter={money ? moneyTooltip : undefined} />
        <Bar
          isAnimationActive={false}
          dataKey={valueKey}
          fill={color}
          maxBarSize={18}
          radius={[0, 4, 4, 0]}
        />
      </BarChart>
    </ResponsiveContainer>
  );
}

function TopClients({ ctx }: { ctx: WidgetContext }) {
  const { data, loading } = useSummary(ctx);
  if (loading) return <Message>Loading…</Message>;
  if (!data || data.by_client.length === 0) return <Message>{NO_DATA}</Message>;
  const points = data.by_client.slice(0, 8).map((c) => ({ name: c.name, Revenue: c.revenue }));
  return (
    <div className="flex h-full flex-col">
      <div className="min-h-0 flex-1">
        <HorizontalBars points={points} valueKey="Revenue" color={PALETTE[0]} money />
      </div>
      <div className="pt-1 text-right">
        <MarginLink onClick={ctx.onOpenMargin} />
      </div>
    </div>
  );
}

function LaborByStaff({ ctx }: { ctx: WidgetContext }) {
  const { data, loading } = useSummary(ctx);
  if (loading) return <Message>Loading…</Message>;
  if (!data || data.by_staff.length === 0) return <Message>{NO_DATA}</Message>;
  const points = data.by_staff.slice(0, 8).map((s) => ({ name: s.name, Cost: s.cost }));
  return <HorizontalBars points={points} valueKey="Cost" color={COST_COLOR} money />;
}

function useRoster(ctx: WidgetContext) {
  return useLoad(() => getRosterReport(ctx.range), ctx.rangeKey, "the shift roster");
}

function TotalShifts({ ctx }: { ctx: WidgetContext }) {
  const { data, loading, failed } = useRoster(ctx);
  return (
    <FigureCard
      icon={Briefcase}
      figure={data ? totalShiftsFigure(data) : null}
      loading={loading}
      failed={failed}
      fallbackLabel="hrs scheduled"
    />
  );
}

function Unfilled({ ctx }: { ctx: WidgetContext }) {
  const { data, loading, failed } = useLoad(
    () => getUnfilledReport(ctx.range),
    ctx.rangeKey,
    "the unfilled shifts",
  );
  return (
    <FigureCard
      icon={Clock}
      figure={data ? unfilledFigure(data.length) : null}
      loading={loading}
      failed={failed}
      fallbackLabel="Unfilled shifts"
    />
  );
}

function HoursTrend({ ctx }: { ctx: WidgetContext }) {
  const { data, loading } = useRoster(ctx);
  if (loading) return <Message>Loading…</Message>;
  const points = data ? hoursByDay(data, ctx.zone).map((p) => ({ label: p.label, Hours: p.hours })) : [];
  if (points.length === 0) return <Message>{NO_DATA}</Message>;
  return (
    <ResponsiveContainer width="100%" height="100%">
      <AreaChart data={points} margin={{ top: 4, right: 8, left: 0, bottom: 0 }}>
        <CartesianGrid strokeDasharray="3 3" stroke="#80839033" />
        <XAxis dataKey="label" tick={AXIS} />
        <YAxis tick={AXIS} width={40} />
        <Tooltip />
        <Area
          isAnimationActive={false}
          type="monotone"
          dataKey="Hours"
          stroke={HOURS_COLOR}
          fill={HOURS_COLOR}
          fillOpacity={0.2}
        />
      </AreaChart>
    </ResponsiveContainer>
  );
}

function StaffHours({ ctx }: { ctx: WidgetContext }) {
  const { data, loading } = useLoad(() => getStaffHoursReport(ctx.range), ctx.rangeKey, "the staff hours");
  if (loading) return <Message>Loading…</Message>;
  const points = data ? topStaffHours(data).map((p) => ({ name: p.name, Hours: p.hours })) : [];
  if (points.length === 0) return <Message>{NO_DATA}</Message>;
  return <HorizontalBars points={points} valueKey="Hours" color={HOURS_COLOR} money={false} />;
}

function ByService({ ctx }: { ctx: WidgetContext }) {
  const { data, loading } = useRoster(ctx);
  if (loading) return <Message>Loading…</Message>;
  const slices = data ? shiftsByService(data) : [];
  if (slices.length === 0) return <Message>{NO_DATA}</Message>;
  return (
    <ResponsiveContainer width="100%" height="100%">
      <PieChart>
        <Pie
          isAnimationActive={false}
          data={slices}
          dataKey="count"
          nameKey="name"
          innerRadius="55%"
          outerRadius="80%"
          paddingAngle={1}
        >
          {slices.map((slice, index) => (
            <Cell key={slice.name} fill={PALETTE[index % PALETTE.length]} />
          ))}
        </Pie>
        <Tooltip />
        <Legend wrapperStyle={{ fontSize: 12 }} />
      </PieChart>
    </ResponsiveContainer>
  );
}

function WhosIn() {
  const { data, loading, failed } = useLoad(listWhosIn, "now", "who is clocked in");
  if (loading) return <Message>Loading…</Message>;
  const inNow = (data ?? []).filter((row) => row.is_clocked_in);
  return (
    <div className="flex h-full flex-col gap-2">
      <FigureCard
        icon={Users}
        figure={{ value: String(inNow.length), label: "Clocked in now", trend: null, tone: "plain" }}
        loading={false}
        failed={failed}
        fallbackLabel="Clocked in now"
        fill={false}
      />
      {/* A scrolling list takes the focus so the keyboard can scroll it. */}
      <ul
        tabIndex={0}
        aria-label="Clocked in now"
        className="min-h-0 flex-1 divide-y divide-gray-100 overflow-auto text-sm dark:divide-gray-800"
      >
        {inNow.map((row) => (
          <li key={row.staff_id} className="py-1.5">
            <div className="truncate font-medium text-gray-900 dark:text-gray-100">{row.full_name}</div>
            <div className="truncate text-xs text-gray-600 dark:text-gray-300">
              {row.client_name ?? row.location_name ?? ""}
            </div>
          </li>
        ))}
      </ul>
    </div>
  );
}

function Upcoming() {
  const { data, loading } = useLoad(
    () => {
      const now = new Date();
      return listUpcomingShifts({
        from: now.toISOString(),
        to: new Date(now.getTime() + 7 * 86_400_000).toISOString(),
      });
    },
    "next-7-days",
    "the upcoming shifts",
  );
  if (loading) return <Message>Loading…</Message>;
  const rows = [...(data ?? [])].sort((a, b) => a.start_at.localeCompare(b.start_at)).slice(0, 30);
  if (rows.length === 0) return <Message>{NO_DATA}</Message>;
  return (
    <ul
      tabIndex={0}
      aria-label="Upcoming shifts"
      className="h-full divide-y divide-gray-100 overflow-auto text-sm dark:divide-gray-800"
    >
      {rows.map((row) => {
        const zone = zoneForLocation(row.location_id);
        const staffed = !!row.staff_names;
        return (
          <li key={row.shift_id} className="flex items-start gap-2 py-1.5">
            <span
              className={`mt-1.5 h-2 w-2 shrink-0 rounded-full ${staffed ? "bg-blue-500" : "bg-amber-500"}`}
              title={staffed ? "Staffed" : "Unstaffed"}
            />
            <div className="min-w-0 flex-1">
              <div className="truncate text-gray-900 dark:text-gray-100">
                {upcomingWhen(row.start_at, zone)}
                {zoneSuffix(zone, row.start_at)} · {row.service_type_name ?? "Shift"}
              </div>
              <div className="truncate text-xs text-gray-600 dark:text-gray-300">
                {row.staff_names || "Unassigned"}
              </div>
            </div>
            <span className="shrink-0 truncate text-xs text-gray-600 dark:text-gray-300">
              {row.client_name}
            </span>
          </li>
        );
      })}
    </ul>
  );
}

export function WidgetBody({ type, ctx }: { type: string; ctx: WidgetContext }) {
  switch (type) {
    case "fin_revenue":
      return <MoneyFigure kind="revenue" ctx={ctx} />;
    case "fin_cost":
      return <MoneyFigure kind="cost" ctx={ctx} />;
    case "fin_margin":
      return <MoneyFigure kind="margin" ctx={ctx} />;
    case "fin_trend":
      return <TrendChart ctx={ctx} />;
    case "fin_by_service":
      return <ByServiceChart ctx={ctx} />;
    case "fin_top_clients":
      return <TopClients ctx={ctx} />;
    case "fin_labor_staff":
      return <LaborByStaff ctx={ctx} />;
    case "sch_total":
      return <TotalShifts ctx={ctx} />;
    case "sch_unfilled":
      return <Unfilled ctx={ctx} />;
    case "sch_hours_trend":
      return <HoursTrend ctx={ctx} />;
    case "sch_staff_hours":
      return <StaffHours ctx={ctx} />;
    case "sch_by_service":
      return <ByService ctx={ctx} />;
    case "sch_whos_in":
      return <WhosIn />;
    case "sch_upcoming":
      return <Upcoming />;
    default:
      return null;
  }
}
